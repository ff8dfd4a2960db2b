// Text files, used for the state file. Lines end at CR LF, LF or a lone CR
// when read, and are written with CR LF.
#pragma once

#include <cstdint>

struct TextFile {
  int fd = -1;
  uint8_t buffer[512];
  int pos = 0;
  int fill = 0;
  bool eof = false;
  const char* stagedName = nullptr;  // a file being written: its final name
  bool failed = false;               // a write failed: the file is not put in place
};

// Each returns true on success. A failure never ends the program.
bool TextOpenRead(TextFile& f, const char* name);
// A new file for `name`, written where no name shows it and renamed over the
// name on TextClose, so a crash never leaves half a file. A link under the
// name is replaced, never written through; a read-only file or a directory
// keeps the name, and TextClose fails. `name` must outlive the file.
bool TextCreate(TextFile& f, const char* name);

// True when no byte is left to read.
bool TextAtEnd(TextFile& f);

// Reads one line without its line end into out (zero-terminated). Keeps at
// most `max` bytes and skips the rest of the line. Returns the kept length.
int TextReadLine(TextFile& f, char* out, int max);

// Writes the bytes and CR LF.
bool TextWriteLine(TextFile& f, const char* text, int len);
// Closes the file. A file being written takes its name only when every
// write succeeded; otherwise the name keeps what it held.
bool TextClose(TextFile& f);
