/*
 * Folds the two bytes of an extended key into one code: 0 then 59 gives 187, kKeyF1.
 */
#include "screen/keys.h"

#include "platform/kit.h"

uint8_t ReadKeyCode() {
  uint8_t b = KitReadKeyByte();
  if (b != 0) return b;
  uint8_t scan = KitReadKeyByte();
  return scan < 128 ? static_cast<uint8_t>(128 + scan) : 0;
}

// Dropping whole key codes keeps a scan byte from being left behind as an ordinary key.
void DiscardTypedKeys() {
  while (KitKeyPressed()) ReadKeyCode();
}
