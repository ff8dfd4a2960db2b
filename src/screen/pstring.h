// PString: the installer's string, at most 255 characters, as every text of
// the run is (directories, names, screen lines). Characters are bytes of
// code page 437, taken and stored without conversion.
#pragma once

#include <cstdint>

struct PString {
  uint8_t len = 0;
  // text[len] is always 0, so a PString can be handed to the platform layer,
  // which takes zero-terminated names.
  char text[256];

  PString() { text[0] = 0; }
  PString(const char* s) { Assign(s); }  // NOLINT: literals convert on purpose

  const char* c_str() const { return text; }
  bool empty() const { return len == 0; }
  char operator[](int i) const { return text[i]; }
  char last() const { return len ? text[len - 1] : 0; }

  // Copies at most 255 bytes of s; the rest is cut, as a DOS string is.
  void Assign(const char* s, int n = -1);
  void Append(const char* s, int n = -1);
  void Append(const PString& s) { Append(s.text, s.len); }
  void Append(char c) { Append(&c, 1); }
  void Truncate(int n) {
    if (n >= 0 && n < len) {
      len = static_cast<uint8_t>(n);
      text[len] = 0;
    }
  }
};

bool operator==(const PString& a, const PString& b);
bool operator==(const PString& a, const char* b);
