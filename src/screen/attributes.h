// Logical attribute codes and their mapping to hardware attribute bytes
// (bits 0-3 foreground, 4-6 background, 7 blink).
#pragma once

#include <cstdint>

enum AttrCode : uint8_t {
  kAttrPlain = 7,        // product name and version label
  kAttrFrame = 131,      // frames and body text
  kAttrHighlight = 132,  // highlighted words, fields at rest, framed lines
  kAttrEditing = 212,    // the field being edited, the progress bar, the title prompt
};

// Colour: 131 -> 3, 132 -> 14, 212 -> 112. Monochrome: 132 -> 15, 131 and
// 213 -> 7, 212 -> 112. Every other code is a hardware attribute already.
uint8_t MapAttr(uint8_t code);
