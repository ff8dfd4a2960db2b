// The system calls the tracer stops at, where each keeps its arguments, and
// one such call between its entry and its exit. Every other call a traced
// program makes runs without a stop.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace twtrace {

// How a call uses its arguments, and so when it counts as a fault point.
enum class Shape : uint8_t {
  kOpen,        // opens a name: a change when it creates, truncates or makes
                // a file without a name; else a read, unless it opens a device
  kWriteFd,     // writes through a descriptor: a change of a regular file
  kReadFd,      // reads through a descriptor: of a regular file or a directory
  kLookFd,      // looks at a descriptor (fstat, fstatfs, getdents): unless a device
  kChangeFd,    // changes or flushes what a descriptor names
  kChangeName,  // changes names, or what a name leads to
  kReadName,    // looks a name up or reads it
  kSyncAll,     // flushes every filesystem
};

// What the power-cut journal keeps of a call that succeeded.
enum class Kept : uint8_t {
  kNothing,
  kCreate,     // a new file, named or not
  kMkdir,      // a new directory
  kLink,       // a further name for a file
  kRename,     // a name moved
  kUnlink,     // a name removed
  kAttr,       // a mode or a time changed
  kFlush,      // a file's bytes, mode and times, or a directory's names, on disk
  kDataFlush,  // a file's bytes on disk, its times not
  kSyncAll,    // everything on disk
};

// Argument positions are 0-5; -1 where the call has no such argument.
struct TracedCall {
  long number;
  const char* name;
  Shape shape;
  Kept kept = Kept::kNothing;
  int8_t dir = -1;         // the directory descriptor of the first name; -1: the
                           // working directory. For a descriptor call: its descriptor
  int8_t path = -1;        // the first name
  int8_t dir2 = -1;        // the second name's directory (rename, link, symlink)
  int8_t path2 = -1;       // the second name
  int8_t flags = -1;       // the flags the log shows (open flags for an open)
  int8_t mode = -1;        // the mode of a new file
  bool fillsDisk = false;  // a fault fails it as a full disk (ENOSPC), not EIO
};

// The entry for a system call number; null when it is not traced.
const TracedCall* FindTracedCall(long number);

// Every traced call, for the seccomp filter.
const TracedCall* TracedCallsBegin();
const TracedCall* TracedCallsEnd();

// The calls that report a filesystem's free space.
bool ReportsFreeSpace(const TracedCall& call);

// One call of one process, from its entry to its exit.
struct Call {
  pid_t pid = 0;
  bool owner = false;  // made by the program the tracer started, not a child of it
  const TracedCall* spec = nullptr;
  uint64_t args[6] = {};
  long point = 0;          // its number among the counted calls; 0: not counted
  bool reads = false;      // counted as a read rather than as a change
  int injected = 0;        // the error it fails with instead of being made; 0: none
  bool creates = false;    // an open that makes a new file
  bool logged = false;     // its log line is written
  bool readsKeys = false;  // a read of the terminal before counting starts
  std::string line;        // its log line so far

  long Arg(int index) const { return static_cast<long>(args[index]); }
  int Fd(int index) const { return static_cast<int>(args[index]); }
  // The directory descriptor of a name: AT_FDCWD when the call takes none.
  int DirOf(int index) const;
  // The open flags of an open (creat has them implied, openat2 in memory).
  int OpenFlags() const;
  int OpenMode() const;
};

}  // namespace twtrace
