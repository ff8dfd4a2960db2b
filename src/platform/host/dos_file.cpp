/*
 * Offers files as 16-bit DOS handles over POSIX descriptors. The three opening calls resolve the
 * name with DosPathToHost and return a descriptor or a negated DOS error, told apart by sign. The
 * other calls do nothing with a negative handle, and those that return a count or size give 0.
 * Only the disk-full flag is kept between calls.
 */
#include "platform/dos_file.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"

int16_t DosOpen(const char* name) {
  char path[PATH_MAX];
  if (!DosPathToHost(name, path, sizeof path)) return -DosPathError();
  return AsDosHandle(OpenHostFile(path));
}

int16_t DosCreate(const char* name) {
  char path[PATH_MAX];
  if (!DosPathToHost(name, path, sizeof path)) return -DosPathError();
  return AsDosHandle(CreateHostFile(path));
}

int16_t DosCreateNew(const char* name) {
  char path[PATH_MAX];
  if (!DosPathToHost(name, path, sizeof path)) return -DosPathError();
  int fd = -1;
  // Another run's file of the name may appear between removal and create.
  for (int tries = 0; fd < 0 && tries < 8; ++tries) {
    struct stat st;
    // unlink does not look at the file's own mode, so a read-only file has to be refused here. A
    // symbolic link passes, and unlink takes the link, not its target.
    if (lstat(path, &st) == 0 &&
        (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))))
      return -kDosAccessDenied;
    unlink(path);
    fd = CreateNewHostFile(path);
    if (fd < 0 && errno != EEXIST) break;
  }
  return AsDosHandle(fd < 0 ? -DosErrorFromErrno(errno, path) : fd);
}

uint16_t DosRead(int16_t handle, uint16_t count, void* buffer) {
  if (handle < 0) return 0;
  return static_cast<uint16_t>(ReadFully(handle, buffer, count));
}

namespace {
bool diskFull = false;
}

uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer) {
  if (handle < 0) return 0;
  // A write that succeeds leaves errno alone, so an old ENOSPC would otherwise pass for a full
  // disk.
  errno = 0;
  size_t put = WriteFully(handle, buffer, count);
  diskFull = errno == ENOSPC || errno == EDQUOT;
  return static_cast<uint16_t>(put);
}

bool DosWriteFoundDiskFull() {
  return diskFull;
}

void DosSeek(int16_t handle, int32_t offset) {
  if (handle < 0 || offset < 0) return;
  lseek(handle, static_cast<off_t>(offset), SEEK_SET);
}

int32_t DosFileSize(int16_t handle) {
  struct stat st;
  if (handle < 0 || fstat(handle, &st) != 0) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

void DosClose(int16_t handle) {
  if (handle >= 0) close(handle);
}
