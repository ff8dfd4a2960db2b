// The target directory while the run works in it: one run at a time, and
// its entries put on the disk.
#pragma once

#include <cstdint>

enum DirLock : uint8_t { kDirLocked, kDirBusy, kDirUnreadable };

// Locks the current directory for the rest of the process (flock on the
// directory itself: the kernel drops it when the process ends, so it never
// goes stale). kDirBusy when another process holds it. kDirUnreadable when
// it cannot be opened (no read permission): it could be neither locked,
// nor synced, nor searched for an old installation. A filesystem without
// locks gives kDirLocked: the directory is used without the lock.
DirLock LockCurrentDir();

// Waits until the entries of the directory locked last (else the current
// one) are on the disk. 0 or a DOS error.
int SyncCurrentDir();
