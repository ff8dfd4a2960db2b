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

// Loops of their own rather than strnlen, strchr and strrchr: each libc function the
// installer imports costs it ~65 bytes of link tables.

// c is one of the characters of set (never c == 0).
inline bool IsOneOf(char c, const char* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// The index of the last c among the first n bytes of s; n when there is none.
inline size_t LastIndexOf(const char* s, size_t n, char c) {
  for (size_t i = n; i > 0; --i)
    if (s[i - 1] == c) return i - 1;
  return n;
}

// Copies s, cut to size - 1 bytes (size > 0), into out and ends it with a
// zero; returns the length copied.
inline size_t CopyCut(char* out, const char* s, size_t size) {
  size_t n = 0;
  for (; n + 1 < size && s[n]; ++n) out[n] = s[n];
  out[n] = 0;
  return n;
}
