#include "platform/text_file.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"
#include "platform/staged_file.h"

namespace {

void Reset(TextFile& f, int fd, const char* stagedName = nullptr) {
  f.fd = fd;
  f.pos = 0;
  f.fill = 0;
  f.eof = fd < 0;
  f.stagedName = stagedName;
  f.failed = false;
}

// True when a byte is waiting in the buffer, refilling it when needed.
bool HaveByte(TextFile& f) {
  if (f.pos < f.fill) return true;
  if (f.eof) return false;
  f.pos = 0;
  f.fill = static_cast<int>(ReadFully(f.fd, f.buffer, sizeof f.buffer));
  if (f.fill == 0) f.eof = true;  // end of file, or a read error: either way no more lines
  return f.fill > 0;
}

}  // namespace

bool TextOpenRead(TextFile& f, const char* name) {
  char path[PATH_MAX];
  int fd = DosPathToHost(name, path, sizeof path) ? OpenHostFile(path) : -1;
  Reset(f, fd < 0 ? -1 : fd);
  return fd >= 0;
}

bool TextCreate(TextFile& f, const char* name) {
  int fd = StageCreate(name);
  Reset(f, fd < 0 ? -1 : fd, name);
  return fd >= 0;
}

bool TextAtEnd(TextFile& f) {
  return !HaveByte(f);
}

int TextReadLine(TextFile& f, char* out, int max) {
  int kept = 0;
  while (HaveByte(f)) {
    uint8_t c = f.buffer[f.pos++];
    if (c == '\n') break;
    if (c == '\r') {
      if (HaveByte(f) && f.buffer[f.pos] == '\n') ++f.pos;
      break;
    }
    if (kept < max) out[kept++] = static_cast<char>(c);
  }
  out[kept] = 0;
  return kept;
}

bool TextWriteLine(TextFile& f, const char* text, int len) {
  if (f.fd < 0 || len < 0) return false;
  size_t n = static_cast<size_t>(len);
  // One write for the usual short line: the text and its line end together.
  // No name shows the file until it is closed: two writes need not be one.
  bool ok = WriteFully(f.fd, text, n) == n && WriteFully(f.fd, "\r\n", 2) == 2;
  if (!ok) f.failed = true;
  return ok;
}

bool TextClose(TextFile& f) {
  if (f.fd < 0) return false;
  const int16_t handle = static_cast<int16_t>(f.fd);
  bool ok;
  if (!f.stagedName) {
    ok = close(f.fd) == 0;
  } else if (f.failed || StageFlush(handle) != 0) {
    // A file that takes its name is on the disk first, so that a crash of
    // the machine finds the old file or the whole new one.
    StageDiscard(handle, f.stagedName);
    ok = false;
  } else {
    ok = StageCommit(handle, f.stagedName) == 0;
  }
  Reset(f, -1);
  return ok;
}
