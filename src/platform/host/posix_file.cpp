#include "platform/host/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos_file.h"
#include "platform/host/dos_name.h"

namespace {

// True when the directory that would hold hostPath exists.
bool ParentExists(const char* hostPath) {
  char parent[PATH_MAX];
  size_t n = CopyCut(parent, hostPath, sizeof parent);
  while (n > 1 && parent[n - 1] == '/') parent[--n] = 0;  // "dir/" names dir itself
  size_t at = LastIndexOf(parent, n, '/');
  if (at == n) return true;  // relative name: its directory is the current one
  if (at == 0)
    parent[1] = 0;  // a name in the root
  else
    parent[at] = 0;
  struct stat st;
  return stat(parent, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritableRegular(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0;
}

}  // namespace

int DosErrorFromErrno(int err, const char* hostPath) {
  switch (err) {
    case ENOENT:
      return ParentExists(hostPath) ? kDosFileNotFound : kDosPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case EIO:
      return kDosReadFault;
    default:
      return kDosAccessDenied;
  }
}

bool LookupFailed(int err) {
  return err != ENOENT && err != ENOTDIR && err != EACCES && err != ENAMETOOLONG && err != ELOOP;
}

size_t ReadFully(int fd, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t WriteFully(int fd, const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// O_NONBLOCK keeps a FIFO under the name from stalling the open; it has no
// effect on the regular files that are kept. Unreadable is the owner-read
// bit, checked here because root would pass any permission check of open()
// itself.
int OpenHostFile(const char* hostPath) {
  int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -DosErrorFromErrno(errno, hostPath);
  struct stat st;
  int err = fstat(fd, &st) != 0 ? DosErrorFromErrno(errno, hostPath) : 0;
  if (err == 0 && !(S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) != 0)) err = kDosAccessDenied;
  if (err != 0) {
    close(fd);
    return -err;
  }
  return fd;
}

int CreateHostFile(const char* hostPath) {
  // Read-only is the owner-write bit, checked here because root would pass
  // any permission check of open() itself.
  struct stat st;
  if (lstat(hostPath, &st) == 0 && !IsWritableRegular(st)) return -kDosAccessDenied;
  int fd = open(hostPath,
                O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -DosErrorFromErrno(errno, hostPath);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped in after the check
    close(fd);
    return -kDosAccessDenied;
  }
  return fd;
}

int CreateNewHostFile(const char* hostPath) {
  return open(hostPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

int16_t AsDosHandle(int fd) {
  if (fd < 0) return static_cast<int16_t>(fd);  // already a negated DOS error
  if (fd > INT16_MAX) {
    close(fd);
    return -kDosTooManyFiles;
  }
  return static_cast<int16_t>(fd);
}

struct timespec HostTimeFromDos(uint32_t packedDateTime) {
  uint32_t date = packedDateTime >> 16;
  uint32_t time = packedDateTime & 0xFFFF;
  struct tm tm = {};
  tm.tm_year = static_cast<int>(date >> 9) + 80;
  tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
  tm.tm_mday = static_cast<int>(date & 31);
  tm.tm_hour = static_cast<int>(time >> 11);
  tm.tm_min = static_cast<int>((time >> 5) & 63);
  tm.tm_sec = static_cast<int>(time & 31) * 2;
  tm.tm_isdst = -1;  // the packed value is local time, summer or not
  struct timespec host;
  host.tv_sec = mktime(&tm);
  host.tv_nsec = 0;
  return host;
}
