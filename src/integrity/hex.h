// Hex digit strings as the archive trailer stores them. Nothing is
// validated: any byte gives some value, so a damaged trailer simply yields
// numbers that do not match.
#pragma once

#include <cstdint>

// '0'-'9' -> 0-9; any other byte: its upper-cased code (only a-z change)
// minus 55, so 'A'/'a' -> 10 ... 'F'/'f' -> 15, a blank -> -16, ':' -> 3.
int HexDigitValue(char c);

// value := value * 16 + HexDigitValue, left to right from 0, in 32-bit
// signed arithmetic (wrapping).
int32_t HexToLong(const char* text, int len);

// The same, keeping the low 16 bits after every step.
uint16_t HexToWord(const char* text, int len);
