#include "platform/staged_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos_file.h"
#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"

namespace {

// Hidden, so directory searches never find it.
constexpr char kPrefix[] = ".tw-stage.";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;

// One name at a time: its host path, its staging name beside it, and what
// stands under one of them.
char hostPath[PATH_MAX];
char stagingPath[PATH_MAX];
struct stat found;

// Fills stagingPath for name, a name in the current directory: the prefix
// and the name as the logic spells it, so that it stays the same when an
// old file of the name in another case goes.
bool SetStagingPath(const char* name) {
  size_t len = strlen(name);
  if (len + kPrefixLen >= PATH_MAX) return false;
  memcpy(stagingPath, kPrefix, kPrefixLen);
  memcpy(stagingPath + kPrefixLen, name, len + 1);
  return true;
}

// Fills hostPath and stagingPath for name. 0, or the DOS error: a name that
// could not be looked up is never taken for one that is not there.
int Resolve(const char* name) {
  if (!SetStagingPath(name)) return kDosPathNotFound;
  return DosPathToHost(name, hostPath, PATH_MAX) ? 0 : DosPathError();
}

}  // namespace

int16_t StageCreate(const char* name) {
  return OpenStagingFile(name, true);
}

// Without a name while it is written (O_TMPFILE), so a killed run leaves
// nothing behind; filesystems without it get the staging name, made with
// O_EXCL. A staging name that a killed run left is removed first; one that
// cannot be removed (a directory) fails here, before the commit's record,
// rather than at the link after it, where every later run would stop too.
int16_t OpenStagingFile(const char* name, bool unnamed) {
  if (const int err = Resolve(name)) return static_cast<int16_t>(-err);
  if (unlink(stagingPath) != 0 && errno != ENOENT) return -kDosAccessDenied;
  // Naming it later goes through /proc (or a privilege): without /proc the
  // link would fail only after the commit's record, and every run after.
  if (lstat("/proc/self/fd", &found) != 0) unnamed = false;
  int fd = unnamed ? open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
  if (fd < 0 && (fd = CreateNewHostFile(stagingPath)) < 0)
    return -DosErrorFromErrno(errno, stagingPath);
  int16_t handle = AsDosHandle(fd);
  if (handle < 0) unlink(stagingPath);
  return handle;
}

int StageSetTime(int16_t handle, uint32_t packedDateTime) {
  struct timespec times[2];
  times[0] = HostTimeFromDos(packedDateTime);
  times[1] = times[0];
  return futimens(handle, times) == 0 ? 0 : kDosAccessDenied;
}

void StageStartWriteback(int16_t handle) {
  sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int StageFlush(int16_t handle) {
  return fsync(handle) == 0 ? 0 : kDosAccessDenied;
}

// The rename replaces a link itself, and leaves a file that has another
// name to that name; a read-only file or a directory refuses it. No rename
// goes over an immutable or append-only file, nor takes a name in such a
// directory, root's neither: asked first, the run stops before it has
// changed anything rather than at the rename, where every later run would
// stop too.
int StageNameFree(const char* name, bool cleared) {
  constexpr uint64_t kFixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (const int err = Resolve(name)) return err;
  struct statx sx;
  if (statx(AT_FDCWD, ".", 0, STATX_TYPE, &sx) != 0) return DosErrorFromErrno(errno, ".");
  if (sx.stx_attributes & kFixed) return kDosAccessDenied;
  if (statx(AT_FDCWD, hostPath, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE, &sx) != 0)
    return errno == ENOENT ? 0 : DosErrorFromErrno(errno, hostPath);
  if (S_ISLNK(sx.stx_mode)) return 0;
  const bool writable = cleared || (sx.stx_mode & S_IWUSR);
  return S_ISREG(sx.stx_mode) && writable && !(sx.stx_attributes & kFixed) ? 0 : kDosAccessDenied;
}

int StageLink(int16_t handle, const char* name) {
  if (const int err = Resolve(name)) return err;
  if (fstat(handle, &found) != 0) return kDosAccessDenied;
  if (found.st_nlink != 0) return 0;  // made under its staging name, or linked before
  // Linking a descriptor by itself needs a privilege; its /proc name does not.
  snprintf(hostPath, PATH_MAX, "/proc/self/fd/%d", handle);
  if (linkat(AT_FDCWD, hostPath, AT_FDCWD, stagingPath, AT_SYMLINK_FOLLOW) != 0 &&
      linkat(handle, "", AT_FDCWD, stagingPath, AT_EMPTY_PATH) != 0)
    return DosErrorFromErrno(errno, stagingPath);
  return 0;
}

int StageCommit(int16_t handle, const char* name) {
  int err = StageNameFree(name, false);
  if (err == 0) err = StageLink(handle, name);
  if (err == 0) err = Resolve(name);
  if (err == 0 && renameat2(AT_FDCWD, stagingPath, AT_FDCWD, hostPath, 0) != 0)
    err = DosErrorFromErrno(errno, hostPath);
  if (err != 0) {
    StageDiscard(handle, name);
    return err;
  }
  close(handle);
  return 0;
}

void StageDiscard(int16_t handle, const char* name) {
  if (handle < 0) return;
  close(handle);
  if (SetStagingPath(name)) unlink(stagingPath);
}
