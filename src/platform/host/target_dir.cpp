#include "platform/target_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/dos_file.h"

namespace {

// Held open until the process ends: the lock lives as long as it. Not
// inherited by the programs the run starts, which could outlive it.
int targetFd = -1;

bool OpenTarget() {
  if (targetFd < 0) targetFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return targetFd >= 0;
}

}  // namespace

DirLock LockCurrentDir() {
  if (!OpenTarget()) return kDirUnreadable;
  return flock(targetFd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK ? kDirLocked : kDirBusy;
}

int SyncCurrentDir() {
  if (!OpenTarget()) return 0;  // unreadable: its entries cannot be synced on their own
  return fsync(targetFd) == 0 ? 0 : kDosAccessDenied;
}
