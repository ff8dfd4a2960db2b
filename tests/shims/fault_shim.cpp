// A preload library (LD_PRELOAD) that numbers every C library call by
// which a program changes a file, and can fail or kill the program at one
// of them. Only the process that first loads it counts: a child it starts
// (the command interpreter, say) inherits the library and is neither
// counted nor faulted, only journaled (TWFAULT_JOURNAL below).
//
//   TWFAULT_LOG=FILE    appends one line per call: its number, the call, its
//                       arguments, and what came of it; lines starting "-"
//                       are calls that change nothing but help read the rest
//                       (the opening of a directory, a write to the terminal)
//   TWFAULT_AT=N        acts at the Nth call, before the call is made:
//   TWFAULT_ACTION=fail   the call fails: ENOSPC for a write, EIO otherwise
//   TWFAULT_ACTION=kill   the process gets SIGKILL
//   TWFAULT_JOURNAL=DIR appends to DIR/journal what a power cut could keep or
//                       undo, from the program and from every program it
//                       starts, one change a line (paths without blanks):
//       N create INO MODE DIR NAME   a new file; DIR and NAME "-" when unnamed
//       N mkdir INO DIR NAME         a new directory
//       N link INO DIR NAME          a further name for a file
//       N rename INO DIR NAME DIR NAME
//       N unlink DIR NAME            a name removed (rmdir too)
//       N attr INO MODE MTIME        mode or times changed (MTIME in ns)
//       N fsync INO MODE MTIME FILE  the file flushed; FILE, in DIR, holds a
//                                    copy of its bytes at that moment
//       N dirsync DIR                a directory flushed
//       N syncall                    the whole filesystem flushed
//       N complete                   the run says it is complete
//     N is the number of the program's call; "c" marks a change by a
//     program it started, made after the call on the line before it.
//     sync_file_range and fdatasync flush no times: only fsync and
//     fdatasync copy bytes, and fdatasync keeps MTIME as "-".
//
// Calls counted: opens that create, truncate or make an unnamed file; writes,
// truncations and allocations of regular files; renames, links, unlinks,
// directories made or removed; mode, owner and time changes; and every
// flush to disk (fsync, fdatasync, sync_file_range, syncfs), of a directory
// too. The checked (FORTIFY) and 64-bit entry points are covered as well.
#undef _FORTIFY_SOURCE  // this file defines the very calls the checked headers wrap
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>

// The checked entry points that a program built with _FORTIFY_SOURCE calls.
extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);
}

namespace {

bool active = false;
pid_t ownerPid = 0;
int logFd = -1;
long counted = 0;
long actAt = 0;
bool killAtPoint = false;
int journalFd = -1;
char journalDir[PATH_MAX];

enum Kind { kWrite, kOther };

void Append(char* line, size_t& used, size_t room, const char* format, ...) {
  if (used >= room) return;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line + used, room - used, format, args);
  va_end(args);
  if (n > 0) used += static_cast<size_t>(n) < room - used ? static_cast<size_t>(n) : room - used;
}

void WriteLog(const char* line, size_t len) {
  if (logFd >= 0) syscall(SYS_write, logFd, line, len);
}

// What a descriptor names: its type, its inode and its path.
void DescribeFd(char* out, size_t room, int fd) {
  struct stat st;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  target[n > 0 ? n : 0] = 0;
  if (fstat(fd, &st) != 0) {
    snprintf(out, room, "fd=%d bad", fd);
    return;
  }
  const char* type = S_ISDIR(st.st_mode) ? "dir" : S_ISREG(st.st_mode) ? "file" : "other";
  snprintf(out, room, "fd=%d %s ino=%llu %s", fd, type, static_cast<unsigned long long>(st.st_ino),
           target);
}

// A child forked before its exec shares the counter's memory, not its job.
bool Active() {
  return active && getpid() == ownerPid;
}

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// One counted call. Begin numbers it and acts when it is the chosen one;
// it returns false when the call is to fail (errno set) instead of being
// made. End logs the outcome.
struct Point {
  char line[2 * PATH_MAX + 256];
  size_t used = 0;
  long number = 0;

  bool Begin(Kind kind, const char* call, const char* format, ...) {
    number = ++counted;
    Append(line, used, sizeof line, "%ld %s ", number, call);
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
    if (n > 0) used += static_cast<size_t>(n) < sizeof line - used ? n : sizeof line - used - 1;
    if (number != actAt) return true;
    if (killAtPoint) {
      Append(line, used, sizeof line, " !KILL\n");
      WriteLog(line, used);
      syscall(SYS_kill, getpid(), SIGKILL);
    }
    const int err = kind == kWrite ? ENOSPC : EIO;
    Append(line, used, sizeof line, " !%s\n", err == ENOSPC ? "ENOSPC" : "EIO");
    WriteLog(line, used);
    used = 0;
    errno = err;
    return false;
  }
  void End(long result) {
    if (used == 0) return;
    const int saved = errno;
    Append(line, used, sizeof line, " = %ld", result);
    if (result < 0) Append(line, used, sizeof line, " (%s)", strerrorname_np(saved));
    Append(line, used, sizeof line, "\n");
    WriteLog(line, used);
    errno = saved;
  }
};

// An uncounted line, for calls that explain the counted ones.
void Note(const char* format, ...) {
  if (logFd < 0) return;
  char line[2 * PATH_MAX];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  size_t len = static_cast<size_t>(n) < sizeof line - 1 ? static_cast<size_t>(n) : sizeof line - 2;
  line[len++] = '\n';
  WriteLog(line, len);
}

// --- The power-cut journal -----------------------------------------------

// One journal line, numbered by the program's call or marked "c" for a
// program it started (number < 0).
void Journal(long number, const char* format, ...) {
  if (journalFd < 0) return;
  char line[3 * PATH_MAX];
  size_t used = 0;
  if (number < 0)
    Append(line, used, sizeof line, "c ");
  else
    Append(line, used, sizeof line, "%ld ", number);
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line + used, sizeof line - used - 1, format, args);
  va_end(args);
  if (n < 0) return;
  used += static_cast<size_t>(n) < sizeof line - used - 1 ? n : sizeof line - used - 2;
  line[used++] = '\n';
  syscall(SYS_write, journalFd, line, used);
}

// The absolute directory of path (taken from dirfd when relative) and the
// last name in it. False when the directory cannot be resolved.
bool Split(int dirfd, const char* path, char* dir, const char** name) {
  char part[PATH_MAX];
  const char* slash = strrchr(path, '/');
  if (slash) {
    const size_t len = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (len >= sizeof part) return false;
    memcpy(part, path, len);
    part[len] = 0;
    *name = slash + 1;
  } else {
    strcpy(part, ".");
    *name = path;
  }
  if (part[0] != '/' && dirfd != AT_FDCWD) {
    char link[64], base[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    ssize_t n = readlink(link, base, sizeof base - 1);
    if (n <= 0) return false;
    base[n] = 0;
    char joined[2 * PATH_MAX + 2];
    snprintf(joined, sizeof joined, "%s/%s", base, part);
    return realpath(joined, dir) != nullptr;
  }
  return realpath(part, dir) != nullptr;
}

long long Nanos(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A name's inode after the call that gave it; 0 when it has none.
unsigned long long InodeAt(int dirfd, const char* path) {
  struct stat st;
  return fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_ino : 0;
}

void JournalNamed(long number, const char* kind, int dirfd, const char* path) {
  char dir[PATH_MAX];
  const char* name;
  if (!Split(dirfd, path, dir, &name)) return;
  if (strcmp(kind, "unlink") == 0)
    Journal(number, "unlink %s %s", dir, name);
  else
    Journal(number, "%s %llu %s %s", kind, InodeAt(dirfd, path), dir, name);
}

void JournalRename(long number, int fromDir, const char* from, int toDir, const char* to) {
  char dirFrom[PATH_MAX], dirTo[PATH_MAX];
  const char *nameFrom, *nameTo;
  if (!Split(fromDir, from, dirFrom, &nameFrom) || !Split(toDir, to, dirTo, &nameTo)) return;
  Journal(number, "rename %llu %s %s %s %s", InodeAt(toDir, to), dirFrom, nameFrom, dirTo, nameTo);
}

void JournalAttr(long number, const struct stat& st) {
  Journal(number, "attr %llu %#o %lld", static_cast<unsigned long long>(st.st_ino),
          st.st_mode & 07777, Nanos(st.st_mtim));
}

void JournalAttrAt(long number, int dirfd, const char* path) {
  struct stat st;
  if (path ? fstatat(dirfd, path, &st, 0) == 0 : fstat(dirfd, &st) == 0) JournalAttr(number, st);
}

// A flushed regular file: its bytes copied aside, its mode and time noted.
// A flushed directory: its entries are on the disk.
void JournalFlush(long number, int fd, bool withTimes) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  if (S_ISDIR(st.st_mode)) {
    char dir[PATH_MAX];
    ssize_t n = readlink(link, dir, sizeof dir - 1);
    if (n <= 0) return;
    dir[n] = 0;
    Journal(number, "dirsync %s", dir);
    return;
  }
  if (!S_ISREG(st.st_mode)) return;
  static long copies = 0;
  char copy[PATH_MAX + 64];
  snprintf(copy, sizeof copy, "%s/copy.%d.%ld", journalDir, getpid(), ++copies);
  const int in = static_cast<int>(syscall(SYS_openat, AT_FDCWD, link, O_RDONLY | O_CLOEXEC));
  const int out = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  char buf[65536];
  ssize_t n;
  off_t at = 0;
  while (in >= 0 && out >= 0 && (n = pread(in, buf, sizeof buf, at)) > 0) {
    syscall(SYS_write, out, buf, n);
    at += n;
  }
  if (in >= 0) syscall(SYS_close, in);
  if (out >= 0) syscall(SYS_close, out);
  char mtime[32] = "-";
  if (withTimes) snprintf(mtime, sizeof mtime, "%lld", Nanos(st.st_mtim));
  Journal(number, "fsync %llu %#o %s %s", static_cast<unsigned long long>(st.st_ino),
          st.st_mode & 07777, mtime, strrchr(copy, '/') + 1);
}

// Whether an open with these flags will make a new file.
bool WillCreate(int dirfd, const char* path, int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return true;
  struct stat st;
  return (flags & O_CREAT) && fstatat(dirfd, path, &st, 0) != 0 && errno == ENOENT;
}

void JournalOpen(long number, int fd, int dirfd, const char* path, int flags, bool created) {
  struct stat st;
  if (!created || fstat(fd, &st) != 0) return;
  const unsigned long long ino = st.st_ino;
  const unsigned mode = st.st_mode & 07777;
  char dir[PATH_MAX];
  const char* name;
  if ((flags & O_TMPFILE) == O_TMPFILE)
    Journal(number, "create %llu %#o - -", ino, mode);
  else if (Split(dirfd, path, dir, &name))
    Journal(number, "create %llu %#o %s %s", ino, mode, dir, name);
}

__attribute__((constructor)) void Start() {
  // The first process that loads the library owns it; the same process
  // after an exec still does, a child does not.
  char pid[24];
  snprintf(pid, sizeof pid, "%d", getpid());
  // Every process journals, the children too: their files count as well.
  if (const char* dir = getenv("TWFAULT_JOURNAL"); dir && strlen(dir) < sizeof journalDir) {
    strcpy(journalDir, dir);
    char path[PATH_MAX + 16];
    snprintf(path, sizeof path, "%s/journal", dir);
    journalFd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  }
  const char* owner = getenv("TWFAULT_OWNER");
  if (owner && strcmp(owner, pid) != 0) return;
  if (!owner) setenv("TWFAULT_OWNER", pid, 1);
  ownerPid = getpid();
  active = true;
  if (const char* at = getenv("TWFAULT_AT")) actAt = atol(at);
  if (const char* action = getenv("TWFAULT_ACTION")) killAtPoint = strcmp(action, "kill") == 0;
  if (const char* path = getenv("TWFAULT_LOG"))
    logFd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

template <typename F>
F Next(F, const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
#define REAL(name) static auto real = Next(&name, #name)

bool ChangesFiles(int flags) {
  return (flags & (O_CREAT | O_TRUNC)) || (flags & O_TMPFILE) == O_TMPFILE;
}

bool TakesMode(int flags) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// Every open goes through here: a counted one when it can change a file,
// a noted one otherwise (so that later lines can name its descriptor).
template <typename Open>
int DoOpen(const char* call, int dirfd, const char* path, int flags, mode_t mode, Open open) {
  const bool created = journalFd >= 0 && WillCreate(dirfd, path, flags);
  if (!Active()) {
    int fd = open();
    if (fd >= 0) JournalOpen(-1, fd, dirfd, path, flags, created);
    return fd;
  }
  Point point;
  if (ChangesFiles(flags)) {
    const char* unnamed = (flags & O_TMPFILE) == O_TMPFILE ? " unnamed" : "";
    if (!point.Begin(kOther, call, "dir=%d %s flags=%#o mode=%#o%s", dirfd, path, flags, mode,
                     unnamed))
      return -1;
  }
  int fd = open();
  if (fd >= 0) {
    char what[PATH_MAX + 64];
    DescribeFd(what, sizeof what, fd);
    if (point.used)
      Append(point.line, point.used, sizeof point.line, " -> %s", what);
    else
      Note("- %s %s -> %s", call, path, what);
    JournalOpen(point.number, fd, dirfd, path, flags, created);
  }
  point.End(fd);
  return fd;
}

mode_t ModeArg(int flags, va_list args) {
  return TakesMode(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// A call on one descriptor: counted when it changes a file (writes only to
// regular files, so the terminal's output is not counted).
// After a call that succeeded, after(number) journals it.
struct NoJournal {
  void operator()(long) const {}
};

template <typename Call, typename After = NoJournal>
long DoFdCall(Kind kind, const char* call, int fd, bool regularOnly, const char* extra, Call make,
              After after = {}) {
  if (!Active()) {
    long r = make();
    if (r == 0 && journalFd >= 0) after(-1);
    return r;
  }
  if (regularOnly && !IsRegularFile(fd)) {
    return make();
  }
  char what[PATH_MAX + 64];
  DescribeFd(what, sizeof what, fd);
  Point point;
  if (!point.Begin(kind, call, "%s%s", what, extra)) return -1;
  long r = make();
  if (r == 0 && journalFd >= 0) after(point.number);
  point.End(r);
  return r;
}

// A call on names. For one that gives a name to a file (a rename or a
// link), the line ends with the inode the new name leads to.
template <typename Call, typename After = NoJournal>
long DoPathCall(const char* call, const char* args, Call make, int newDir = AT_FDCWD,
                const char* newName = nullptr, After after = {}) {
  if (!Active()) {
    long r = make();
    if (r == 0 && journalFd >= 0) after(-1);
    return r;
  }
  Point point;
  if (!point.Begin(kOther, call, "%s", args)) return -1;
  long r = make();
  if (r == 0 && journalFd >= 0) after(point.number);
  struct stat st;
  if (r == 0 && newName && fstatat(newDir, newName, &st, AT_SYMLINK_NOFOLLOW) == 0)
    Append(point.line, point.used, sizeof point.line, " ino=%llu",
           static_cast<unsigned long long>(st.st_ino));
  point.End(r);
  return r;
}

}  // namespace

extern "C" {

// --- Opens ---------------------------------------------------------------

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  REAL(open);
  return DoOpen("open", AT_FDCWD, path, flags, mode, [&] { return real(path, flags, mode); });
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  REAL(open64);
  return DoOpen("open64", AT_FDCWD, path, flags, mode, [&] { return real(path, flags, mode); });
}
int __open_2(const char* path, int flags) {
  REAL(__open_2);
  return DoOpen("__open_2", AT_FDCWD, path, flags, 0, [&] { return real(path, flags); });
}
int __open64_2(const char* path, int flags) {
  REAL(__open64_2);
  return DoOpen("__open64_2", AT_FDCWD, path, flags, 0, [&] { return real(path, flags); });
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  REAL(openat);
  return DoOpen("openat", dirfd, path, flags, mode, [&] { return real(dirfd, path, flags, mode); });
}
int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArg(flags, args);
  va_end(args);
  REAL(openat64);
  return DoOpen("openat64", dirfd, path, flags, mode,
                [&] { return real(dirfd, path, flags, mode); });
}
int __openat_2(int dirfd, const char* path, int flags) {
  REAL(__openat_2);
  return DoOpen("__openat_2", dirfd, path, flags, 0, [&] { return real(dirfd, path, flags); });
}
int __openat64_2(int dirfd, const char* path, int flags) {
  REAL(__openat64_2);
  return DoOpen("__openat64_2", dirfd, path, flags, 0, [&] { return real(dirfd, path, flags); });
}
int creat(const char* path, mode_t mode) {
  REAL(creat);
  return DoOpen("creat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode,
                [&] { return real(path, mode); });
}
int creat64(const char* path, mode_t mode) {
  REAL(creat64);
  return DoOpen("creat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode,
                [&] { return real(path, mode); });
}

// --- Writes and sizes ----------------------------------------------------

ssize_t write(int fd, const void* buf, size_t count) {
  REAL(write);
  if (Active() && !IsRegularFile(fd) && memmem(buf, count, "complete", 8)) {
    Note("- write fd=%d says complete", fd);
    Journal(counted, "complete");
  }
  char extra[32];
  snprintf(extra, sizeof extra, " count=%zu", count);
  return DoFdCall(kWrite, "write", fd, true, extra, [&] { return real(fd, buf, count); });
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  REAL(pwrite);
  return DoFdCall(kWrite, "pwrite", fd, true, "", [&] { return real(fd, buf, count, offset); });
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  REAL(pwrite64);
  return DoFdCall(kWrite, "pwrite64", fd, true, "", [&] { return real(fd, buf, count, offset); });
}
ssize_t writev(int fd, const struct iovec* iov, int n) {
  REAL(writev);
  return DoFdCall(kWrite, "writev", fd, true, "", [&] { return real(fd, iov, n); });
}
ssize_t pwritev(int fd, const struct iovec* iov, int n, off_t offset) {
  REAL(pwritev);
  return DoFdCall(kWrite, "pwritev", fd, true, "", [&] { return real(fd, iov, n, offset); });
}
int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  return static_cast<int>(
      DoFdCall(kOther, "ftruncate", fd, false, "", [&] { return real(fd, length); }));
}
int ftruncate64(int fd, off64_t length) {
  REAL(ftruncate64);
  return static_cast<int>(
      DoFdCall(kOther, "ftruncate64", fd, false, "", [&] { return real(fd, length); }));
}
int truncate(const char* path, off_t length) {
  REAL(truncate);
  return static_cast<int>(DoPathCall("truncate", path, [&] { return real(path, length); }));
}
int fallocate(int fd, int mode, off_t offset, off_t len) {
  REAL(fallocate);
  return static_cast<int>(
      DoFdCall(kWrite, "fallocate", fd, false, "", [&] { return real(fd, mode, offset, len); }));
}
// Returns the error instead of setting errno.
int posix_fallocate(int fd, off_t offset, off_t len) {
  REAL(posix_fallocate);
  long r = DoFdCall(kWrite, "posix_fallocate", fd, false, "", [&] {
    int err = real(fd, offset, len);
    errno = err;
    return err == 0 ? 0 : -1;
  });
  return r == 0 ? 0 : errno;
}

// --- Flushes -------------------------------------------------------------

int fsync(int fd) {
  REAL(fsync);
  return static_cast<int>(DoFdCall(
      kOther, "fsync", fd, false, "", [&] { return real(fd); },
      [&](long n) { JournalFlush(n, fd, true); }));
}
int fdatasync(int fd) {
  REAL(fdatasync);
  return static_cast<int>(DoFdCall(
      kOther, "fdatasync", fd, false, "", [&] { return real(fd); },
      [&](long n) { JournalFlush(n, fd, false); }));
}
int syncfs(int fd) {
  REAL(syncfs);
  return static_cast<int>(DoFdCall(
      kOther, "syncfs", fd, false, "", [&] { return real(fd); },
      [&](long n) { Journal(n, "syncall"); }));
}
int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags) {
  REAL(sync_file_range);
  char extra[32];
  snprintf(extra, sizeof extra, " flags=%#x", flags);
  return static_cast<int>(DoFdCall(kOther, "sync_file_range", fd, false, extra,
                                   [&] { return real(fd, offset, nbytes, flags); }));
}

// --- Names ---------------------------------------------------------------

int rename(const char* from, const char* to) {
  REAL(rename);
  char args[2 * PATH_MAX + 8];
  snprintf(args, sizeof args, "%s %s", from, to);
  return static_cast<int>(DoPathCall(
      "rename", args, [&] { return real(from, to); }, AT_FDCWD, to,
      [&](long n) { JournalRename(n, AT_FDCWD, from, AT_FDCWD, to); }));
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  REAL(renameat);
  char args[2 * PATH_MAX + 32];
  snprintf(args, sizeof args, "%d:%s %d:%s", fromDir, from, toDir, to);
  return static_cast<int>(DoPathCall(
      "renameat", args, [&] { return real(fromDir, from, toDir, to); }, toDir, to,
      [&](long n) { JournalRename(n, fromDir, from, toDir, to); }));
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  REAL(renameat2);
  char args[2 * PATH_MAX + 48];
  snprintf(args, sizeof args, "%d:%s %d:%s flags=%#x", fromDir, from, toDir, to, flags);
  return static_cast<int>(DoPathCall(
      "renameat2", args, [&] { return real(fromDir, from, toDir, to, flags); }, toDir, to,
      [&](long n) { JournalRename(n, fromDir, from, toDir, to); }));
}
int link(const char* from, const char* to) {
  REAL(link);
  char args[2 * PATH_MAX + 8];
  snprintf(args, sizeof args, "%s %s", from, to);
  return static_cast<int>(DoPathCall(
      "link", args, [&] { return real(from, to); }, AT_FDCWD, to,
      [&](long n) { JournalNamed(n, "link", AT_FDCWD, to); }));
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  REAL(linkat);
  char args[2 * PATH_MAX + 48];
  snprintf(args, sizeof args, "%d:%s %d:%s flags=%#x", fromDir, from, toDir, to, flags);
  if (fromDir >= 0 && from[0] == 0) {
    char what[PATH_MAX + 64];
    DescribeFd(what, sizeof what, fromDir);
    snprintf(args, sizeof args, "(%s) %d:%s flags=%#x", what, toDir, to, flags);
  }
  return static_cast<int>(DoPathCall(
      "linkat", args, [&] { return real(fromDir, from, toDir, to, flags); }, toDir, to,
      [&](long n) { JournalNamed(n, "link", toDir, to); }));
}
int symlink(const char* target, const char* path) {
  REAL(symlink);
  char args[2 * PATH_MAX + 8];
  snprintf(args, sizeof args, "%s %s", target, path);
  return static_cast<int>(DoPathCall("symlink", args, [&] { return real(target, path); }));
}
int symlinkat(const char* target, int dirfd, const char* path) {
  REAL(symlinkat);
  char args[2 * PATH_MAX + 16];
  snprintf(args, sizeof args, "%s %d:%s", target, dirfd, path);
  return static_cast<int>(DoPathCall("symlinkat", args, [&] { return real(target, dirfd, path); }));
}
int unlink(const char* path) {
  REAL(unlink);
  return static_cast<int>(DoPathCall(
      "unlink", path, [&] { return real(path); }, AT_FDCWD, nullptr,
      [&](long n) { JournalNamed(n, "unlink", AT_FDCWD, path); }));
}
int unlinkat(int dirfd, const char* path, int flags) {
  REAL(unlinkat);
  char args[PATH_MAX + 32];
  snprintf(args, sizeof args, "%d:%s flags=%#x", dirfd, path, flags);
  return static_cast<int>(DoPathCall(
      "unlinkat", args, [&] { return real(dirfd, path, flags); }, AT_FDCWD, nullptr,
      [&](long n) { JournalNamed(n, "unlink", dirfd, path); }));
}
int remove(const char* path) {
  REAL(remove);
  return static_cast<int>(DoPathCall(
      "remove", path, [&] { return real(path); }, AT_FDCWD, nullptr,
      [&](long n) { JournalNamed(n, "unlink", AT_FDCWD, path); }));
}
int rmdir(const char* path) {
  REAL(rmdir);
  return static_cast<int>(DoPathCall(
      "rmdir", path, [&] { return real(path); }, AT_FDCWD, nullptr,
      [&](long n) { JournalNamed(n, "unlink", AT_FDCWD, path); }));
}
int mkdir(const char* path, mode_t mode) {
  REAL(mkdir);
  return static_cast<int>(DoPathCall(
      "mkdir", path, [&] { return real(path, mode); }, AT_FDCWD, nullptr,
      [&](long n) { JournalNamed(n, "mkdir", AT_FDCWD, path); }));
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
  REAL(mkdirat);
  char args[PATH_MAX + 16];
  snprintf(args, sizeof args, "%d:%s", dirfd, path);
  return static_cast<int>(DoPathCall(
      "mkdirat", args, [&] { return real(dirfd, path, mode); }, AT_FDCWD, nullptr,
      [&](long n) { JournalNamed(n, "mkdir", dirfd, path); }));
}

// --- Modes, owners and times ---------------------------------------------

int chmod(const char* path, mode_t mode) {
  REAL(chmod);
  return static_cast<int>(DoPathCall(
      "chmod", path, [&] { return real(path, mode); }, AT_FDCWD, nullptr,
      [&](long n) { JournalAttrAt(n, AT_FDCWD, path); }));
}
int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  return static_cast<int>(DoFdCall(
      kOther, "fchmod", fd, false, "", [&] { return real(fd, mode); },
      [&](long n) { JournalAttrAt(n, fd, nullptr); }));
}
int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  REAL(fchmodat);
  char args[PATH_MAX + 16];
  snprintf(args, sizeof args, "%d:%s", dirfd, path);
  return static_cast<int>(DoPathCall(
      "fchmodat", args, [&] { return real(dirfd, path, mode, flags); }, AT_FDCWD, nullptr,
      [&](long n) { JournalAttrAt(n, dirfd, path); }));
}
int chown(const char* path, uid_t uid, gid_t gid) {
  REAL(chown);
  return static_cast<int>(DoPathCall("chown", path, [&] { return real(path, uid, gid); }));
}
int lchown(const char* path, uid_t uid, gid_t gid) {
  REAL(lchown);
  return static_cast<int>(DoPathCall("lchown", path, [&] { return real(path, uid, gid); }));
}
int fchown(int fd, uid_t uid, gid_t gid) {
  REAL(fchown);
  return static_cast<int>(
      DoFdCall(kOther, "fchown", fd, false, "", [&] { return real(fd, uid, gid); }));
}
int fchownat(int dirfd, const char* path, uid_t uid, gid_t gid, int flags) {
  REAL(fchownat);
  char args[PATH_MAX + 16];
  snprintf(args, sizeof args, "%d:%s", dirfd, path);
  return static_cast<int>(
      DoPathCall("fchownat", args, [&] { return real(dirfd, path, uid, gid, flags); }));
}
int futimens(int fd, const struct timespec times[2]) {
  REAL(futimens);
  return static_cast<int>(DoFdCall(
      kOther, "futimens", fd, false, "", [&] { return real(fd, times); },
      [&](long n) { JournalAttrAt(n, fd, nullptr); }));
}
int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
  REAL(utimensat);
  char args[PATH_MAX + 16];
  snprintf(args, sizeof args, "%d:%s", dirfd, path ? path : "(fd)");
  return static_cast<int>(DoPathCall(
      "utimensat", args, [&] { return real(dirfd, path, times, flags); }, AT_FDCWD, nullptr,
      [&](long n) { JournalAttrAt(n, dirfd, path); }));
}
int utimes(const char* path, const struct timeval times[2]) {
  REAL(utimes);
  return static_cast<int>(DoPathCall(
      "utimes", path, [&] { return real(path, times); }, AT_FDCWD, nullptr,
      [&](long n) { JournalAttrAt(n, AT_FDCWD, path); }));
}
int lutimes(const char* path, const struct timeval times[2]) {
  REAL(lutimes);
  return static_cast<int>(DoPathCall("lutimes", path, [&] { return real(path, times); }));
}
int futimes(int fd, const struct timeval times[2]) {
  REAL(futimes);
  return static_cast<int>(DoFdCall(
      kOther, "futimes", fd, false, "", [&] { return real(fd, times); },
      [&](long n) { JournalAttrAt(n, fd, nullptr); }));
}
int utime(const char* path, const struct utimbuf* times) {
  REAL(utime);
  return static_cast<int>(DoPathCall(
      "utime", path, [&] { return real(path, times); }, AT_FDCWD, nullptr,
      [&](long n) { JournalAttrAt(n, AT_FDCWD, path); }));
}

}  // extern "C"
