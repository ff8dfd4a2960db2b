/*
 * Turns successful traced calls into lines of a journal, with copies of flushed files beside it.
 * The entry of an opening call records whether the file is about to be made; the exit looks at the
 * resulting state through the tracee helpers and appends the line. The descriptor of the journal
 * is the switch for everything here: while it is -1, no call is wanted and nothing is written.
 */
#include "tracer/power_cut_journal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "tracer/tracee.h"

namespace twtrace {
namespace {

int journalFd = -1;
std::string journalDir;
long copies = 0;

// A null call, or one with owner set, gets the point number in front, as in "7 unlink /d f"; a
// call without owner gets "c" instead.
void Write(const Call* call, long point, const std::string& text) {
  std::string line = call && !call->owner ? "c " : std::to_string(point) + " ";
  // The newline joins the text first, so that the whole line goes out in a single write.
  line += text + "\n";
  (void)!write(journalFd, line.data(), line.size());
}

std::string Octal(unsigned value) {
  char text[16];
  snprintf(text, sizeof text, "%#o", value);
  return text;
}

long long Nanos(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::string Name(const Call& call, int index) {
  return ReadText(call.pid, call.args[index]);
}

// "DIR NAME" of a name the call gives; "" when its directory is gone.
std::string Placed(const Call& call, int dir, int path) {
  std::string where, name;
  if (!Split(call.pid, call.DirOf(dir), Name(call, path), where, name)) return "";
  return where + " " + name;
}

// The file's bytes copied aside under a name of their own.
std::string CopyBytes(const Call& call, int fd) {
  // The counter grows with each copy, so a file flushed twice by one process leaves two copies,
  // such as copy.40.1 and copy.40.2.
  const std::string copy = "copy." + std::to_string(call.pid) + "." + std::to_string(++copies);
  // The tracer opens the file itself and reads at explicit offsets, which leaves the traced
  // process's own file position where it was.
  const int in = open(Reach(call.pid, fd, "").c_str(), O_RDONLY | O_CLOEXEC);
  const int out =
      open((journalDir + "/" + copy).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  char buf[65536];
  ssize_t n;
  off_t at = 0;
  while (in >= 0 && out >= 0 && (n = pread(in, buf, sizeof buf, at)) > 0) {
    (void)!write(out, buf, static_cast<size_t>(n));
    at += n;
  }
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return copy;
}

void Flushed(const Call& call, long point, bool withTimes) {
  const int fd = call.Fd(call.spec->dir);
  struct stat st;
  // Descriptors of other kinds, such as pipes, pass both tests below without a line.
  if (!StatFd(call.pid, fd, st)) return;
  if (S_ISDIR(st.st_mode)) {
    Write(&call, point, "dirsync " + FdPath(call.pid, fd));
  } else if (S_ISREG(st.st_mode)) {
    // Copied before its line is written, so the journal does not name a copy that has yet to be
    // started.
    const std::string copy = CopyBytes(call, fd);
    Write(&call, point,
          "fsync " + std::to_string(st.st_ino) + " " + Octal(st.st_mode & 07777) + " " +
              (withTimes ? std::to_string(Nanos(st.st_mtim)) : "-") + " " + copy);
  }
}

// Mode and times as they are after the call: of the name, or of the
// descriptor when the call names none.
void AttrChanged(const Call& call, long point) {
  const TracedCall& spec = *call.spec;
  struct stat st;
  // A null name, as futimens passes to utimensat, or a call without a name argument, such as
  // fchmod, means the descriptor itself.
  const bool named = spec.path >= 0 && call.args[spec.path] != 0;
  const bool found = named
                         ? StatName(call.pid, call.DirOf(spec.dir), Name(call, spec.path), true, st)
                         : StatFd(call.pid, call.Fd(spec.dir), st);
  if (found)
    Write(&call, point,
          "attr " + std::to_string(st.st_ino) + " " + Octal(st.st_mode & 07777) + " " +
              std::to_string(Nanos(st.st_mtim)));
}

}  // namespace

void SetUpPowerCutJournal() {
  const char* dir = getenv("TWFAULT_JOURNAL");
  if (dir == nullptr || *dir == 0) return;
  journalDir = dir;
  journalFd =
      open((journalDir + "/journal").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool Journaling() {
  return journalFd >= 0;
}

bool JournalWants(const TracedCall& call) {
  return Journaling() && call.kept != Kept::kNothing;
}

bool JournalEntry(Call& call) {
  if (journalFd < 0 || call.spec->kept == Kept::kNothing) return false;
  if (call.spec->kept == Kept::kCreate) {
    const int flags = call.OpenFlags();
    struct stat st;
    // O_TMPFILE consists of several bits, one shared with O_DIRECTORY, so all of them must match.
    // Otherwise a file is new only if O_CREAT is given and the name is missing now; after the call
    // it would exist either way. Checking for ENOENT keeps other lookup failures from counting as
    // a missing name.
    call.creates =
        (flags & O_TMPFILE) == O_TMPFILE ||
        ((flags & O_CREAT) &&
         !StatName(call.pid, call.DirOf(call.spec->dir), Name(call, call.spec->path), true, st) &&
         errno == ENOENT);
  }
  return true;
}

void JournalExit(const Call& call, long result) {
  if (journalFd < 0 || result < 0) return;
  const TracedCall& spec = *call.spec;
  const long point = call.point;
  switch (spec.kept) {
    case Kept::kNothing:
      return;
    case Kept::kCreate: {
      struct stat st;
      // For an open, the result is the new descriptor, which gives the inode even when the file
      // has no name.
      if (!call.creates || !StatFd(call.pid, static_cast<int>(result), st)) return;
      const std::string made = std::to_string(st.st_ino) + " " + Octal(st.st_mode & 07777);
      if ((call.OpenFlags() & O_TMPFILE) == O_TMPFILE)
        Write(&call, point, "create " + made + " - -");
      else if (const std::string at = Placed(call, spec.dir, spec.path); !at.empty())
        Write(&call, point, "create " + made + " " + at);
      return;
    }
    case Kept::kMkdir:
    case Kept::kLink: {
      // A link's new name is the second pair of arguments, a new directory's the first.
      const int dir = spec.kept == Kept::kLink ? spec.dir2 : spec.dir;
      const int path = spec.kept == Kept::kLink ? spec.path2 : spec.path;
      const std::string at = Placed(call, dir, path);
      if (at.empty()) return;
      const uint64_t ino = InodeAt(call.pid, call.DirOf(dir), Name(call, path));
      Write(&call, point,
            std::string(spec.kept == Kept::kLink ? "link " : "mkdir ") + std::to_string(ino) + " " +
                at);
      return;
    }
    case Kept::kRename: {
      const std::string from = Placed(call, spec.dir, spec.path);
      const std::string to = Placed(call, spec.dir2, spec.path2);
      if (from.empty() || to.empty()) return;
      // Looked up under the new name, since the old one is normally gone by now.
      const uint64_t ino = InodeAt(call.pid, call.DirOf(spec.dir2), Name(call, spec.path2));
      Write(&call, point, "rename " + std::to_string(ino) + " " + from + " " + to);
      return;
    }
    case Kept::kUnlink:
      if (const std::string at = Placed(call, spec.dir, spec.path); !at.empty())
        Write(&call, point, "unlink " + at);
      return;
    case Kept::kAttr:
      AttrChanged(call, point);
      return;
    case Kept::kFlush:
    case Kept::kDataFlush:
      Flushed(call, point, spec.kept == Kept::kFlush);
      return;
    case Kept::kSyncAll:
      Write(&call, point, "syncall");
      return;
  }
}

void JournalComplete(long point) {
  if (journalFd >= 0) Write(nullptr, point, "complete");
}

}  // namespace twtrace
