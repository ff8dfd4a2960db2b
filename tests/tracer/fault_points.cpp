#include "tracer/fault_points.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "tracer/tracee.h"

namespace twtrace {
namespace {

int logFd = -1;
std::string logBuffer;  // written out in large pieces, and when the tracer ends
long chosenPoint = 0;   // 0: none, and every point is logged
bool killAtPoint = false;
std::string startKeys;  // empty: counting from the start
std::string onlyCall;   // empty: every call that is a point
bool counting = true;
std::string keysSeen;  // the tail of the terminal's input, for keys split across reads
long counted = 0;
bool acted = false;  // the chosen point is behind: nothing more to count

void FlushLog() {
  if (logFd >= 0 && !logBuffer.empty()) (void)!write(logFd, logBuffer.data(), logBuffer.size());
  logBuffer.clear();
}

void WriteLog(const std::string& line) {
  if (logFd < 0) return;
  logBuffer += line;
  logBuffer += '\n';
  if (logBuffer.size() > (1 << 16)) FlushLog();
}

std::string Hex(long value) {
  char text[24];
  snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(value));
  return text;
}

std::string Octal(long value) {
  char text[24];
  snprintf(text, sizeof text, "%#lo", static_cast<unsigned long>(value));
  return text;
}

// The flags that make an open change a file.
bool OpenChanges(int flags) {
  return (flags & (O_CREAT | O_TRUNC)) || (flags & O_TMPFILE) == O_TMPFILE;
}

// A name-taking call given an empty name and AT_EMPTY_PATH acts on the
// descriptor itself.
bool OnDescriptorItself(const Call& call) {
  const TracedCall& spec = *call.spec;
  return spec.path >= 0 && spec.flags >= 0 && (call.Arg(spec.flags) & AT_EMPTY_PATH) &&
         ReadText(call.pid, call.args[spec.path]).empty();
}

bool DescriptorIs(const Call& call, bool (*kind)(const struct stat&)) {
  struct stat st;
  return StatFd(call.pid, call.Fd(call.spec->dir), st) && kind(st);
}

bool Regular(const struct stat& st) {
  return S_ISREG(st.st_mode);
}
bool RegularOrDirectory(const struct stat& st) {
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}
bool NotSpecial(const struct stat& st) {
  return !IsSpecial(st);
}

// Whether the call is a fault point: 0 when not, else 'c' for a change or
// 'r' for a read. The terminal's input and output are no fault point, so
// the numbering does not depend on when keys come.
char PointKind(const Call& call) {
  switch (call.spec->shape) {
    case Shape::kOpen: {
      struct stat st;
      const std::string path = ReadText(call.pid, call.args[call.spec->path]);
      if (StatName(call.pid, call.DirOf(call.spec->dir), path, true, st) && IsSpecial(st)) return 0;
      return OpenChanges(call.OpenFlags()) ? 'c' : 'r';
    }
    case Shape::kWriteFd:
      return DescriptorIs(call, Regular) ? 'c' : 0;
    case Shape::kReadFd:
      return DescriptorIs(call, RegularOrDirectory) ? 'r' : 0;
    case Shape::kLookFd:
      return DescriptorIs(call, NotSpecial) ? 'r' : 0;
    case Shape::kReadName:
      if (OnDescriptorItself(call)) return DescriptorIs(call, NotSpecial) ? 'r' : 0;
      return 'r';
    case Shape::kChangeFd:
    case Shape::kChangeName:
    case Shape::kSyncAll:
      return 'c';
  }
  return 0;
}

// One name as the log shows it: "DIRFD:NAME" for a call that takes a
// directory descriptor.
std::string ShowName(const Call& call, int dir, int path) {
  const uint64_t address = call.args[path];
  const std::string name = address == 0 ? "(fd)" : ReadText(call.pid, address);
  return dir < 0 ? name : std::to_string(call.Fd(dir)) + ":" + name;
}

std::string ShowArguments(const Call& call) {
  const TracedCall& spec = *call.spec;
  switch (spec.shape) {
    case Shape::kOpen: {
      const int flags = call.OpenFlags();
      // The mode argument means something only when the open can make a file.
      const bool makes = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
      std::string text = "dir=" + std::to_string(call.DirOf(spec.dir)) + " " +
                         ReadText(call.pid, call.args[spec.path]) + " flags=" + Octal(flags) +
                         " mode=" + Octal(makes ? call.OpenMode() : 0);
      return (flags & O_TMPFILE) == O_TMPFILE ? text + " unnamed" : text;
    }
    case Shape::kWriteFd:
    case Shape::kReadFd:
    case Shape::kLookFd:
    case Shape::kChangeFd: {
      std::string text = DescribeFd(call.pid, call.Fd(spec.dir));
      if (spec.number == SYS_write) text += " count=" + std::to_string(call.args[2]);
      if (spec.flags >= 0) text += " flags=" + Hex(call.Arg(spec.flags));
      return text;
    }
    case Shape::kChangeName:
    case Shape::kReadName: {
      std::string text;
      if (spec.path >= 0) {
        // linkat's AT_EMPTY_PATH links the file its descriptor names.
        const bool fromFd = OnDescriptorItself(call) ||
                            (spec.number == SYS_linkat && ReadText(call.pid, call.args[1]).empty());
        text = fromFd ? "(" + DescribeFd(call.pid, call.Fd(spec.dir)) + ")"
                      : ShowName(call, spec.dir, spec.path);
      }
      if (spec.path2 >= 0) text += " " + ShowName(call, spec.dir2, spec.path2);
      if (spec.flags >= 0) text += " flags=" + Hex(call.Arg(spec.flags));
      return text;
    }
    case Shape::kSyncAll:
      return "";
  }
  return "";
}

// Counting starts after the read that brought the last of startKeys.
void WatchKeys(const Call& call, long result) {
  if (result <= 0) return;
  std::string got(static_cast<size_t>(result), '\0');
  if (!ReadMemory(call.pid, call.args[1], got.data(), got.size())) return;
  keysSeen += got;
  if (keysSeen.find(startKeys) != std::string::npos) {
    counting = true;
    NoteInLog("- counting starts: the program has read TWFAULT_FROM from its terminal");
  } else if (keysSeen.size() >= startKeys.size()) {
    keysSeen.erase(0, keysSeen.size() - (startKeys.size() - 1));
  }
}

bool WaitsForKeys(const Call& call) {
  struct stat st;
  return !counting && call.spec->number == SYS_read && StatFd(call.pid, call.Fd(0), st) &&
         IsSpecial(st);
}

}  // namespace

void SetUpFaultPoints() {
  if (const char* path = getenv("TWFAULT_LOG"))
    logFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (const char* at = getenv("TWFAULT_AT")) chosenPoint = atol(at);
  if (const char* action = getenv("TWFAULT_ACTION")) killAtPoint = strcmp(action, "kill") == 0;
  if (const char* keys = getenv("TWFAULT_FROM"); keys && *keys) {
    startKeys = keys;
    counting = false;
  }
  if (const char* only = getenv("TWFAULT_ONLY")) onlyCall = only;
}

bool FaultPointsWant(const TracedCall& call) {
  if (logFd < 0 && chosenPoint == 0) return false;
  return onlyCall.empty() || onlyCall == call.name ||
         (!startKeys.empty() && call.number == SYS_read);
}

bool LoggingEveryPoint() {
  return logFd >= 0 && chosenPoint == 0 && onlyCall.empty();
}

bool FaultPointEntry(Call& call) {
  if (acted) return false;
  if (WaitsForKeys(call)) {
    call.readsKeys = true;
    return true;
  }
  if (!counting || (!onlyCall.empty() && onlyCall != call.spec->name)) return false;
  const char kind = PointKind(call);
  if (kind == 0) return false;
  call.point = ++counted;
  call.reads = kind == 'r';
  const bool chosen = call.point == chosenPoint;
  // A run faulted at one point logs that one alone: the calls on the way
  // there cost no more than their numbering.
  if (chosenPoint != 0 && !chosen) return false;
  call.line = std::to_string(call.point) + (call.reads ? " read " : " change ") + call.spec->name +
              " " + ShowArguments(call);
  if (!chosen) return true;
  acted = true;
  if (killAtPoint) {
    WriteLog(call.line + " !KILL");
    FlushLog();
    call.logged = true;
    kill(call.pid, SIGKILL);
    return false;
  }
  call.injected = call.spec->fillsDisk ? ENOSPC : EIO;
  WriteLog(call.line + " !" + strerrorname_np(call.injected));
  FlushLog();
  call.logged = true;
  return true;
}

void FaultPointExit(Call& call, long result) {
  if (call.readsKeys) {
    WatchKeys(call, result);
    return;
  }
  if (call.point == 0 || call.logged) return;
  const TracedCall& spec = *call.spec;
  if (spec.shape == Shape::kOpen && result >= 0)
    call.line += " -> " + DescribeFd(call.pid, static_cast<int>(result));
  if ((spec.kept == Kept::kRename || spec.kept == Kept::kLink) && result == 0) {
    call.line += " ino=" + std::to_string(InodeAt(call.pid, call.DirOf(spec.dir2),
                                                  ReadText(call.pid, call.args[spec.path2])));
  }
  call.line += " = " + std::to_string(result < 0 ? -1 : result);
  if (result < 0) call.line += std::string(" (") + strerrorname_np(static_cast<int>(-result)) + ")";
  WriteLog(call.line);
  call.logged = true;
}

long PointsSoFar() {
  return counted;
}

bool FaultPointsDone() {
  return acted;
}

void EndFaultPoints() {
  FlushLog();
}

void NoteInLog(const std::string& text) {
  WriteLog(text);
}

}  // namespace twtrace
