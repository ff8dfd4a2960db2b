// The target directory while the run works in it: one run at a time, and
// its entries put on the disk.
#pragma once

// Locks the current directory for the rest of the process (flock on the
// directory itself: the kernel drops it when the process ends, so it never
// goes stale). False when another process holds it. A directory that cannot
// be opened (no read permission) or locked (no locks on its filesystem) is
// used without the lock.
bool LockCurrentDir();

// Waits until the entries of the directory locked last (else the current
// one) are on the disk. 0 or a DOS error.
int SyncCurrentDir();
