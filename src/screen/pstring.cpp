/*
 * Keeps strings within 255 bytes and zero-terminated; Assign empties the string and leaves the
 * cutting to Append.
 */
#include "screen/pstring.h"

#include <cstring>

void PString::Assign(const char* s, int n) {
  len = 0;
  text[0] = 0;
  Append(s, n);
}

void PString::Append(const char* s, int n) {
  if (n < 0)  // a loop rather than an imported strnlen: ~65 bytes smaller
    for (n = 0; n < 255 && s[n];) ++n;
  // With len 250 and n 10 only 5 bytes fit, so the closing zero lands at text[255] at the latest.
  if (n > 255 - len) n = 255 - len;
  memmove(text + len, s, static_cast<size_t>(n));
  len = static_cast<uint8_t>(len + n);
  text[len] = 0;
}

bool operator==(const PString& a, const PString& b) {
  return a.len == b.len && memcmp(a.text, b.text, a.len) == 0;
}

bool operator==(const PString& a, const char* b) {
  size_t n = strlen(b);
  return n == a.len && memcmp(a.text, b, n) == 0;
}
