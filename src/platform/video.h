// Video memory: one 80 x 25 array of (character, attribute) cells. It is the
// only truth about what the screen shows; the presenter mirrors it onto the
// terminal.
#pragma once

#include <cstdint>

#include "platform/screen_size.h"

// Cell (row, col), 0-based: character at offset row * 160 + col * 2, its
// attribute byte at the next offset.
extern uint8_t VideoMemory[kScreenRows * kScreenCols * 2];
