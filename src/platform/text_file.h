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
};

// Each returns true on success. A failure never ends the program.
bool TextOpenRead(TextFile& f, const char* name);
bool TextCreate(TextFile& f, const char* name);  // create or truncate; no links followed

// True when no byte is left to read.
bool TextAtEnd(TextFile& f);

// Reads one line without its line end into out (zero-terminated). Keeps at
// most `max` bytes and skips the rest of the line. Returns the kept length.
int TextReadLine(TextFile& f, char* out, int max);

// Writes the bytes and CR LF.
bool TextWriteLine(TextFile& f, const char* text, int len);
bool TextClose(TextFile& f);
