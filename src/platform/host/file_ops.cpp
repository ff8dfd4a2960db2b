#include "platform/file_ops.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos_file.h"
#include "platform/host/dos_name.h"
#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"

namespace {

// Resolves name and takes its lstat. Returns 0, or the DOS error for a name
// that cannot be resolved, could not be looked up or does not exist.
int LookUp(const char* name, char* path, struct stat& st) {
  if (!DosPathToHost(name, path, PATH_MAX)) return DosPathError();
  if (lstat(path, &st) != 0)
    return LookupFailed(errno) ? kDosReadFault : DosErrorFromErrno(errno, path);
  return 0;
}

bool IsReadOnly(const struct stat& st) {
  return !(st.st_mode & S_IWUSR);
}

int ResultOf(int rc, const char* path) {
  return rc == 0 ? 0 : DosErrorFromErrno(errno, path);
}

}  // namespace

int DosDelete(const char* name, bool cleared) {
  char path[PATH_MAX];
  struct stat st;
  if (int err = LookUp(name, path, st)) return err;
  bool removable = S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && (cleared || !IsReadOnly(st)));
  if (!removable) return kDosAccessDenied;
  if (unlink(path) == 0) return 0;
  return errno == ENOENT ? kDosFileNotFound : kDosWriteFault;
}

int DosRename(const char* from, const char* to) {
  char fromPath[PATH_MAX];
  char toPath[PATH_MAX];
  struct stat st;
  if (int err = LookUp(from, fromPath, st)) return err;
  if (!DosPathToHost(to, toPath, sizeof toPath)) return DosPathError();
  if (renameat2(AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) {
    // Filesystems without RENAME_NOREPLACE: a hard link refuses an existing
    // name just as well. Directories cannot be linked and are not renamed.
    if (link(fromPath, toPath) == 0) return ResultOf(unlink(fromPath), fromPath);
  }
  // An existing target reports access denied (EEXIST maps to 5), as in DOS.
  return errno == EXDEV ? kDosNotSameDevice : DosErrorFromErrno(errno, toPath);
}

// Only a regular file is changed; chmod would follow a link to its target.
int DosClearAttributes(const char* name) {
  char path[PATH_MAX];
  struct stat st;
  if (int err = LookUp(name, path, st)) return err;
  if (!S_ISREG(st.st_mode)) return kDosAccessDenied;
  return ResultOf(chmod(path, (st.st_mode & 07777) | S_IWUSR), path);
}

int DosSetFileTime(const char* name, uint32_t packedDateTime) {
  char path[PATH_MAX];
  struct stat st;
  if (int err = LookUp(name, path, st)) return err;
  // The read/write open that DOS needs first would refuse these.
  if (!S_ISLNK(st.st_mode) && (!S_ISREG(st.st_mode) || IsReadOnly(st))) return kDosAccessDenied;

  struct timespec times[2];
  times[0] = HostTimeFromDos(packedDateTime);
  times[1] = times[0];
  return ResultOf(utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW), path);
}

int DosMakeDir(const char* name) {
  char path[PATH_MAX + 3];
  if (!DosPathToHost(name, path, PATH_MAX)) return kDosPathNotFound;
  if (mkdir(path, 0777) != 0)
    return errno == EEXIST ? kDosAccessDenied : DosErrorFromErrno(errno, path);
  // The parent's new entry to the disk as well: else a power cut could take
  // the directory, and all that is installed in it, with it.
  memcpy(path + strlen(path), "/..", 4);
  const int parent = open(path, O_RDONLY | O_CLOEXEC);
  if (parent >= 0) {
    fsync(parent);
    close(parent);
  }
  return 0;
}

void DosCommitFile(const char* name) {
  const int16_t handle = DosOpen(name);
  if (handle < 0) return;
  fsync(handle);
  DosClose(handle);
}

int DosChangeDir(const char* name) {
  if (name[0] == 0) return 0;
  char path[PATH_MAX];
  if (!DosPathToHost(name, path, sizeof path)) return kDosPathNotFound;
  if (chdir(path) == 0) return 0;
  return errno == EACCES ? kDosAccessDenied : kDosPathNotFound;
}

void DosCurrentDir(char* out, int size) {
  if (size <= 0) return;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  CopyCut(out, cwd, static_cast<size_t>(size));
}

int32_t DosFreeSpace() {
  struct statvfs vfs;
  if (statvfs(".", &vfs) != 0) return 0;
  unsigned long long bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  uint32_t date = static_cast<uint32_t>((year - 1980) * 512 + month * 32 + day);
  uint32_t time = static_cast<uint32_t>(hour * 2048 + minute * 32 + second / 2);
  return (date << 16) | (time & 0xFFFF);
}
