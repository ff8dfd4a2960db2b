#include "platform/dos_file.h"

#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"

namespace {

// A handle is the host descriptor. One that does not fit in 16 bits is given
// back, as DOS does when its handle table is full.
int16_t AsHandle(int fd) {
  if (fd < 0) return static_cast<int16_t>(fd);  // already a negated DOS error
  if (fd > INT16_MAX) {
    close(fd);
    return -kDosTooManyFiles;
  }
  return static_cast<int16_t>(fd);
}

}  // namespace

int16_t DosOpen(const char* name) {
  char path[PATH_MAX];
  if (!DosPathToHost(name, path, sizeof path)) return -kDosPathNotFound;
  return AsHandle(OpenHostFile(path, true));
}

int16_t DosCreate(const char* name) {
  char path[PATH_MAX];
  if (!DosPathToHost(name, path, sizeof path)) return -kDosPathNotFound;
  return AsHandle(CreateHostFile(path));
}

uint16_t DosRead(int16_t handle, uint16_t count, void* buffer) {
  if (handle < 0) return 0;
  return static_cast<uint16_t>(ReadFully(handle, buffer, count));
}

uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer) {
  if (handle < 0) return 0;
  return static_cast<uint16_t>(WriteFully(handle, buffer, count));
}

void DosSeek(int16_t handle, int32_t offset) {
  if (handle < 0 || offset < 0) return;
  lseek(handle, static_cast<off_t>(offset), SEEK_SET);
}

void DosClose(int16_t handle) {
  if (handle >= 0) close(handle);
}
