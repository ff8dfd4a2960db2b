// Key codes: an ordinary key is its character code, an extended key 128 plus
// its scan code (0 when the scan code is 128 or more).
#pragma once

#include <cstdint>

enum KeyCode : uint8_t {
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyCtrlN = 14,
  kKeyCtrlY = 25,
  kKeyEsc = 27,
  kKeyF1 = 187,
  kKeyF9 = 195,
  kKeyF10 = 196,
  kKeyHome = 199,
  kKeyUp = 200,
  kKeyPgUp = 201,
  kKeyLeft = 203,
  kKeyRight = 205,
  kKeyEnd = 207,
  kKeyDown = 208,
  kKeyPgDn = 209,
  kKeyIns = 210,
  kKeyDel = 211,
};

// Waits for one key.
uint8_t ReadKeyCode();

// Reads and drops keys for as long as one is waiting.
void DiscardTypedKeys();
