#include "platform/kit.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/kit/kit_state.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"

KitState Kit;

uint8_t* KitCell(int row, int col) {
  return &VideoMemory[(row * kScreenCols + col) * 2];
}

namespace {

// The parts of a message, joined, so that the lines break between its words
// and not between the parts.
void Say(const char* first, const char* second = "", const char* third = "") {
  char line[256];
  const int len = snprintf(line, sizeof line, "%s%s%s", first, second, third);
  SayWrapped(line, len < static_cast<int>(sizeof line) ? len : static_cast<int>(sizeof line) - 1);
}

}  // namespace

void KitStart() {
  if (!TerminalIsTty()) {
    Say("Tarnwick Install needs a terminal: standard input and output must be a terminal.\n");
    ProgramExit(200);
  }
  TerminalSetup();
  if (!TerminalCanPlaceCursor()) {
    const char* term = getenv("TERM");
    Say("Tarnwick Install needs a terminal that can position the cursor; TERM=", term ? term : "",
        " cannot. Run it in a terminal such as xterm, or set TERM to the terminal's type.\n");
    ProgramExit(200);
  }
  Kit.consoleToStderr = true;
}

void KitGotoXY(int col, int row) {
  if (col < 1 || row < 1 || col > Kit.right - Kit.left + 1 || row > Kit.bottom - Kit.top + 1) {
    return;
  }
  Kit.row = Kit.top + row - 1;
  Kit.col = Kit.left + col - 1;
}

void KitCursorOnScreen(int col, int row) {
  if (col < 1 || row < 1 || col > kScreenCols || row > kScreenRows) return;
  Kit.row = row - 1;
  Kit.col = col - 1;
}

int KitWhereX() {
  return Kit.col - Kit.left + 1;
}
int KitWhereY() {
  return Kit.row - Kit.top + 1;
}

void KitSetTextAttr(uint8_t attr) {
  Kit.attr = attr;
}
uint8_t KitTextAttr() {
  return Kit.attr;
}

void KitSetTextColor(uint8_t color) {
  Kit.attr = static_cast<uint8_t>((Kit.attr & 0xF0) | (color & 0x0F));
}

// Monochrome folding: a light background becomes reverse video (black on
// grey); otherwise black stays black, colours 1-7 become grey and the bright
// ones white. So 70h and 0Fh stay, 0Eh (yellow) becomes 0Fh.
uint8_t KitMapColor(uint8_t attr) {
  if (!KitIsMonochrome()) return attr;
  uint8_t blink = attr & 0x80;
  if (attr & 0x70) return static_cast<uint8_t>(blink | 0x70);
  uint8_t fg = attr & 0x0F;
  uint8_t mono = fg == 0 ? 0x00 : fg < 8 ? 0x07 : 0x0F;
  return static_cast<uint8_t>(blink | mono);
}

void KitWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;  // an impossible window is ignored
  }
  Kit.left = left - 1;
  Kit.top = top - 1;
  Kit.right = right - 1;
  Kit.bottom = bottom - 1;
  Kit.row = Kit.top;
  Kit.col = Kit.left;
}

void KitBorderColor(uint8_t) {}

bool KitIsMonochrome() {
  return TerminalMonochrome();
}

void KitSetCursorVisible(bool visible) {
  Kit.cursorVisible = visible;
}

bool KitCursorVisible() {
  return Kit.cursorVisible;
}
