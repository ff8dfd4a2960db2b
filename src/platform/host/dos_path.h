// Internal to the host room.
// Translation of DOS-style names from the logic into host paths. Every file,
// directory and search operation of the platform layer goes through it.
#pragma once

#include <cstddef>
#include <cstring>

// Writes the host path for `name` into out (size bytes, zero-terminated).
// Rules:
//  - both '\' and '/' separate components;
//  - a leading "X:" followed by a separator means the filesystem root, a bare
//    "X:" the current directory;
//  - each component that exists is matched without regard to case (an exact
//    match wins); a component that does not exist keeps its spelling.
// Returns false when the result does not fit, or when a directory on the way
// could not be read (a name matched half-way could lead elsewhere).
bool DosPathToHost(const char* name, char* out, size_t size);

// Why the last DosPathToHost returned false: kDosReadFault when a directory
// on the way could not be read (the name may well be there), otherwise
// kDosPathNotFound (the path did not fit).
int DosPathError();

// Appends n bytes of s to the zero-terminated out[0, len) of size bytes and
// advances len. False, with out unchanged, when the result would not fit.
inline bool AppendBounded(char* out, size_t size, size_t& len, const char* s, size_t n) {
  if (len + n >= size) return false;
  memcpy(out + len, s, n);
  len += n;
  out[len] = 0;
  return true;
}
