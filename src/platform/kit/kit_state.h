// The screen kit's own state, shared by its source files. Internal to the kit.
#pragma once

#include <cstdint>

struct KitState {
  // The window, in 0-based screen rows and columns, bounds inclusive.
  int left = 0;
  int top = 0;
  int right = 79;
  int bottom = 24;
  // The kit cursor, 0-based screen row and column.
  int row = 0;
  int col = 0;
  uint8_t attr = 0x07;  // text attribute: what a terminal shows under its cursor
  bool cursorVisible = true;
  // Set by KitStart; cleared by the first KitClearWindow, which takes over the
  // terminal. While set, console text goes to standard error as plain lines.
  bool consoleToStderr = false;
};

extern KitState Kit;

// The cell at 0-based (row, col).
uint8_t* KitCell(int row, int col);
