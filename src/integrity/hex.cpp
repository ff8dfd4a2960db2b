#include "integrity/hex.h"

int HexDigitValue(char c) {
  int code = static_cast<uint8_t>(c);
  if (code <= '9') return code - '0';
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  return code - 55;  // 'A' - 55 = 10
}

int32_t HexToLong(const char* text, int len) {
  // Unsigned steps, so that an overlong or damaged text wraps instead of
  // overflowing a signed value.
  uint32_t value = 0;
  for (int i = 0; i < len; ++i) value = value * 16 + static_cast<uint32_t>(HexDigitValue(text[i]));
  return static_cast<int32_t>(value);
}

uint16_t HexToWord(const char* text, int len) {
  uint32_t value = 0;
  for (int i = 0; i < len; ++i) {
    value = (value * 16 + static_cast<uint32_t>(HexDigitValue(text[i]))) & 0xFFFF;
  }
  return static_cast<uint16_t>(value);
}
