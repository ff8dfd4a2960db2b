// The DOS rules for names, in one place: which characters separate path
// components, what a drive prefix looks like, and how names compare without
// regard to case. Internal to the host room.
#pragma once

#include <cstddef>

// ASCII only: host names are bytes, and DOS upper-cases only a to z.
inline char DosUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Both '\' (DOS) and '/' (the host) separate components.
inline bool IsDosSeparator(char c) {
  return c == '\\' || c == '/';
}

// 2 when name starts with a drive prefix ("C:"), otherwise 0.
inline size_t DosDrivePrefixLength(const char* name) {
  char d = DosUpper(name[0]);
  return (d >= 'A' && d <= 'Z' && name[1] == ':') ? 2 : 0;
}

// The first n bytes of a and b are the same name without regard to case.
inline bool DosSameName(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (DosUpper(a[i]) != DosUpper(b[i])) return false;
  return true;
}
