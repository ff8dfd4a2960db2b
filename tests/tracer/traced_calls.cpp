/*
 * Describes each traced system call as a row of data, so that the rest of the tracer can handle
 * calls by what they do instead of by number. A row gives the positions of the arguments that hold
 * descriptors, names, flags and modes; a negative position means the call has no such argument.
 * The rows are walked in order to build the seccomp filter, or found by number through an index
 * filled on first use. The Call methods combine a row with the arguments of one stopped call,
 * reading the process's memory where openat2 keeps its values in a structure.
 */
#include "tracer/traced_calls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <iterator>

#include "tracer/tracee.h"

namespace twtrace {
namespace {

using S = Shape;
using K = Kept;

// Calls that exist only on some processors (x86-64 keeps the old forms that
// take no directory descriptor; aarch64 has only the *at forms) are listed
// where their numbers are defined.
constexpr TracedCall kCalls[] = {
// Opens.
#ifdef SYS_open
    {.number = SYS_open,
     .name = "open",
     .shape = S::kOpen,
     .kept = K::kCreate,
     .path = 0,
     .flags = 1,
     .mode = 2},
#endif
#ifdef SYS_creat
    {.number = SYS_creat,
     .name = "creat",
     .shape = S::kOpen,
     .kept = K::kCreate,
     .path = 0,
     .mode = 1},
#endif
    {.number = SYS_openat,
     .name = "openat",
     .shape = S::kOpen,
     .kept = K::kCreate,
     .dir = 0,
     .path = 1,
     .flags = 2,
     .mode = 3},
    {.number = SYS_openat2,
     .name = "openat2",
     .shape = S::kOpen,
     .kept = K::kCreate,
     .dir = 0,
     .path = 1},

    // Writes, sizes and flushes through a descriptor.
    {.number = SYS_write, .name = "write", .shape = S::kWriteFd, .dir = 0, .fillsDisk = true},
    {.number = SYS_pwrite64, .name = "pwrite64", .shape = S::kWriteFd, .dir = 0, .fillsDisk = true},
    {.number = SYS_writev, .name = "writev", .shape = S::kWriteFd, .dir = 0, .fillsDisk = true},
    {.number = SYS_pwritev, .name = "pwritev", .shape = S::kWriteFd, .dir = 0, .fillsDisk = true},
    {.number = SYS_pwritev2, .name = "pwritev2", .shape = S::kWriteFd, .dir = 0, .fillsDisk = true},
    {.number = SYS_ftruncate, .name = "ftruncate", .shape = S::kChangeFd, .dir = 0},
    {.number = SYS_fallocate,
     .name = "fallocate",
     .shape = S::kChangeFd,
     .dir = 0,
     .fillsDisk = true},
    {.number = SYS_fsync, .name = "fsync", .shape = S::kChangeFd, .kept = K::kFlush, .dir = 0},
    {.number = SYS_fdatasync,
     .name = "fdatasync",
     .shape = S::kChangeFd,
     .kept = K::kDataFlush,
     .dir = 0},
    {.number = SYS_sync_file_range,
     .name = "sync_file_range",
     .shape = S::kChangeFd,
     .dir = 0,
     .flags = 3},
    {.number = SYS_syncfs, .name = "syncfs", .shape = S::kChangeFd, .kept = K::kSyncAll, .dir = 0},
    {.number = SYS_sync, .name = "sync", .shape = S::kSyncAll, .kept = K::kSyncAll},
    {.number = SYS_fchmod, .name = "fchmod", .shape = S::kChangeFd, .kept = K::kAttr, .dir = 0},
    {.number = SYS_fchown, .name = "fchown", .shape = S::kChangeFd, .dir = 0},

// Names.
#ifdef SYS_rename
    {.number = SYS_rename,
     .name = "rename",
     .shape = S::kChangeName,
     .kept = K::kRename,
     .path = 0,
     .path2 = 1},
#endif
    {.number = SYS_renameat,
     .name = "renameat",
     .shape = S::kChangeName,
     .kept = K::kRename,
     .dir = 0,
     .path = 1,
     .dir2 = 2,
     .path2 = 3},
    {.number = SYS_renameat2,
     .name = "renameat2",
     .shape = S::kChangeName,
     .kept = K::kRename,
     .dir = 0,
     .path = 1,
     .dir2 = 2,
     .path2 = 3,
     .flags = 4},
#ifdef SYS_link
    {.number = SYS_link,
     .name = "link",
     .shape = S::kChangeName,
     .kept = K::kLink,
     .path = 0,
     .path2 = 1},
#endif
    {.number = SYS_linkat,
     .name = "linkat",
     .shape = S::kChangeName,
     .kept = K::kLink,
     .dir = 0,
     .path = 1,
     .dir2 = 2,
     .path2 = 3,
     .flags = 4},
#ifdef SYS_symlink
    {.number = SYS_symlink, .name = "symlink", .shape = S::kChangeName, .path = 0, .path2 = 1},
#endif
    {.number = SYS_symlinkat,
     .name = "symlinkat",
     .shape = S::kChangeName,
     .path = 0,
     .dir2 = 1,
     .path2 = 2},
#ifdef SYS_unlink
    {.number = SYS_unlink,
     .name = "unlink",
     .shape = S::kChangeName,
     .kept = K::kUnlink,
     .path = 0},
#endif
#ifdef SYS_rmdir
    {.number = SYS_rmdir, .name = "rmdir", .shape = S::kChangeName, .kept = K::kUnlink, .path = 0},
#endif
    {.number = SYS_unlinkat,
     .name = "unlinkat",
     .shape = S::kChangeName,
     .kept = K::kUnlink,
     .dir = 0,
     .path = 1,
     .flags = 2},
#ifdef SYS_mkdir
    {.number = SYS_mkdir,
     .name = "mkdir",
     .shape = S::kChangeName,
     .kept = K::kMkdir,
     .path = 0,
     .mode = 1},
#endif
    {.number = SYS_mkdirat,
     .name = "mkdirat",
     .shape = S::kChangeName,
     .kept = K::kMkdir,
     .dir = 0,
     .path = 1,
     .mode = 2},
#ifdef SYS_mknod
    {.number = SYS_mknod, .name = "mknod", .shape = S::kChangeName, .path = 0, .mode = 1},
#endif
    {.number = SYS_mknodat,
     .name = "mknodat",
     .shape = S::kChangeName,
     .dir = 0,
     .path = 1,
     .mode = 2},
#ifdef SYS_truncate
    {.number = SYS_truncate, .name = "truncate", .shape = S::kChangeName, .path = 0},
#endif

// Modes, owners and times of names.
#ifdef SYS_chmod
    {.number = SYS_chmod,
     .name = "chmod",
     .shape = S::kChangeName,
     .kept = K::kAttr,
     .path = 0,
     .mode = 1},
#endif
    {.number = SYS_fchmodat,
     .name = "fchmodat",
     .shape = S::kChangeName,
     .kept = K::kAttr,
     .dir = 0,
     .path = 1,
     .mode = 2},
#ifdef SYS_chown
    {.number = SYS_chown, .name = "chown", .shape = S::kChangeName, .path = 0},
#endif
#ifdef SYS_lchown
    {.number = SYS_lchown, .name = "lchown", .shape = S::kChangeName, .path = 0},
#endif
    {.number = SYS_fchownat,
     .name = "fchownat",
     .shape = S::kChangeName,
     .dir = 0,
     .path = 1,
     .flags = 4},
#ifdef SYS_utime
    {.number = SYS_utime, .name = "utime", .shape = S::kChangeName, .kept = K::kAttr, .path = 0},
#endif
#ifdef SYS_utimes
    {.number = SYS_utimes, .name = "utimes", .shape = S::kChangeName, .kept = K::kAttr, .path = 0},
#endif
#ifdef SYS_futimesat
    {.number = SYS_futimesat,
     .name = "futimesat",
     .shape = S::kChangeName,
     .kept = K::kAttr,
     .dir = 0,
     .path = 1},
#endif
    // A null name: the times of the descriptor itself (futimens).
    {.number = SYS_utimensat,
     .name = "utimensat",
     .shape = S::kChangeName,
     .kept = K::kAttr,
     .dir = 0,
     .path = 1,
     .flags = 3},

    // Reads.
    {.number = SYS_read, .name = "read", .shape = S::kReadFd, .dir = 0},
    {.number = SYS_pread64, .name = "pread64", .shape = S::kReadFd, .dir = 0},
    {.number = SYS_readv, .name = "readv", .shape = S::kReadFd, .dir = 0},
    {.number = SYS_preadv, .name = "preadv", .shape = S::kReadFd, .dir = 0},
    {.number = SYS_preadv2, .name = "preadv2", .shape = S::kReadFd, .dir = 0},
#ifdef SYS_getdents
    {.number = SYS_getdents, .name = "getdents", .shape = S::kLookFd, .dir = 0},
#endif
    {.number = SYS_getdents64, .name = "getdents64", .shape = S::kLookFd, .dir = 0},
    {.number = SYS_fstat, .name = "fstat", .shape = S::kLookFd, .dir = 0},
    {.number = SYS_fstatfs, .name = "fstatfs", .shape = S::kLookFd, .dir = 0},
#ifdef SYS_stat
    {.number = SYS_stat, .name = "stat", .shape = S::kReadName, .path = 0},
#endif
#ifdef SYS_lstat
    {.number = SYS_lstat, .name = "lstat", .shape = S::kReadName, .path = 0},
#endif
    // An empty name with AT_EMPTY_PATH: the descriptor itself (fstat).
    {.number = SYS_newfstatat,
     .name = "newfstatat",
     .shape = S::kReadName,
     .dir = 0,
     .path = 1,
     .flags = 3},
    {.number = SYS_statx, .name = "statx", .shape = S::kReadName, .dir = 0, .path = 1, .flags = 2},
#ifdef SYS_readlink
    {.number = SYS_readlink, .name = "readlink", .shape = S::kReadName, .path = 0},
#endif
    {.number = SYS_readlinkat, .name = "readlinkat", .shape = S::kReadName, .dir = 0, .path = 1},
#ifdef SYS_access
    {.number = SYS_access, .name = "access", .shape = S::kReadName, .path = 0},
#endif
    {.number = SYS_faccessat, .name = "faccessat", .shape = S::kReadName, .dir = 0, .path = 1},
    {.number = SYS_faccessat2,
     .name = "faccessat2",
     .shape = S::kReadName,
     .dir = 0,
     .path = 1,
     .flags = 3},
    {.number = SYS_statfs, .name = "statfs", .shape = S::kReadName, .path = 0},
    {.number = SYS_chdir, .name = "chdir", .shape = S::kReadName, .path = 0},
};

// Indexed by call number; the numbers in use are all below this.
constexpr long kMaxNumber = 512;

// Checks that each row's number can be used as a subscript of the index, which means 0 to 511. It
// is constexpr so that the assertion below can run it while compiling.
constexpr bool AllIndexable() {
  for (const TracedCall& call : kCalls)
    if (call.number < 0 || call.number >= kMaxNumber) return false;
  return true;
}
// A row whose number lies outside the index stops the build here; without this, filling the index
// would write past the array. A new call with a higher number needs kMaxNumber raised first.
static_assert(AllIndexable());

// Gives the table by call number, so that a lookup costs one array access instead of a walk over
// the rows. The array starts out all null, and the entries of numbers without a row stay that way,
// which is how callers recognise a call that is not traced.
const TracedCall* const* Index() {
  static const TracedCall* index[kMaxNumber] = {};
  static bool built = false;
  if (!built) {
    // The stored pointers stay valid for the whole run because kCalls has static storage. Two rows
    // with the same number would leave only the later one reachable here, though both would still
    // be seen by a walk over the table.
    for (const TracedCall& call : kCalls) index[call.number] = &call;
    built = true;
  }
  return index;
}

}  // namespace

// Returns the row of a call number, or null when there is none. The range is tested before the
// subscript, so -1 or 512 gives null without touching the array, as does an x32 number, which has
// a high bit set.
const TracedCall* FindTracedCall(long number) {
  return number >= 0 && number < kMaxNumber ? Index()[number] : nullptr;
}

// Start of the half-open range of rows that StartTraced walks to choose the calls its filter stops
// at. Its length depends on the processor, because the rows under #ifdef exist only where the call
// has a number.
const TracedCall* TracedCallsBegin() {
  return std::begin(kCalls);
}

// One past the last row, for comparison only; it must not be dereferenced.
const TracedCall* TracedCallsEnd() {
  return std::end(kCalls);
}

// Decided by number, since the shapes do not tell: statfs is listed as kReadName and fstatfs as
// kLookFd. Both take the address of their answer as the second argument, and FreeSpaceExit relies
// on that when it rewrites args[1] for either; a call added here must do the same.
bool ReportsFreeSpace(const TracedCall& call) {
  return call.number == SYS_statfs || call.number == SYS_fstatfs;
}

// Gives the directory that a name argument is relative to. Calls without a directory argument
// resolve names against the working directory, which AT_FDCWD stands for, so callers can treat old
// and new forms alike: mkdir has no position and yields AT_FDCWD, while renameat's second name has
// position 2 and yields Fd(2).
int Call::DirOf(int index) const {
  return index < 0 ? AT_FDCWD : Fd(index);
}

// Finds the open flags in one of three places. openat2 keeps them in a structure that its third
// argument points to; creat has no flags argument and by definition acts as O_CREAT | O_WRONLY |
// O_TRUNC; the others pass them directly, openat for instance in args[2].
int Call::OpenFlags() const {
  if (spec->number == SYS_openat2) {
    open_how how{};
    // A structure that cannot be read gives 0, which has no O_CREAT, so JournalEntry does not take
    // the call for one that creates a file.
    return ReadMemory(pid, args[2], &how, sizeof how) ? static_cast<int>(how.flags) : 0;
  }
  return spec->flags < 0 ? O_CREAT | O_WRONLY | O_TRUNC : static_cast<int>(args[spec->flags]);
}

// Gives the mode the program asked for, before the kernel applies the umask; the journal therefore
// takes the mode of a new file from the file itself. For open and openat the argument means
// something only when the flags can create a file, because programs may leave it out otherwise.
int Call::OpenMode() const {
  if (spec->number == SYS_openat2) {
    open_how how{};
    return ReadMemory(pid, args[2], &how, sizeof how) ? static_cast<int>(how.mode) : 0;
  }
  // A call without a mode argument gives 0; creat has its mode in args[1] and openat in args[3].
  return spec->mode < 0 ? 0 : static_cast<int>(args[spec->mode]);
}

}  // namespace twtrace
