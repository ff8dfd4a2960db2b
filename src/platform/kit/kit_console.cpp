// Console text output: the kit's teletype on video memory, inside its window.
#include <cstring>

#include "platform/kit.h"
#include "platform/kit/kit_state.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr char kBell = 0x07;

void BlankRow(int row) {
  for (int c = Kit.left; c <= Kit.right; ++c) {
    uint8_t* cell = KitCell(row, c);
    cell[0] = ' ';
    cell[1] = Kit.attr;
  }
}

// Rows from..bottom of the window move up one; the bottom row is blanked.
void ShiftUp(int from) {
  int width = (Kit.right - Kit.left + 1) * 2;
  for (int r = from; r < Kit.bottom; ++r)
    memmove(KitCell(r, Kit.left), KitCell(r + 1, Kit.left), width);
  BlankRow(Kit.bottom);
}

void LineFeed() {
  if (Kit.row < Kit.bottom) {
    ++Kit.row;
  } else {
    ShiftUp(Kit.top);  // scroll the window
  }
}

// A cursor put outside the window (KitCursorOnScreen) writes from the
// nearest cell inside it.
void KeepCursorInWindow() {
  if (Kit.row < Kit.top) Kit.row = Kit.top;
  if (Kit.row > Kit.bottom) Kit.row = Kit.bottom;
  if (Kit.col < Kit.left) Kit.col = Kit.left;
  if (Kit.col > Kit.right) Kit.col = Kit.right;
}

void PutChar(char ch) {
  switch (ch) {
    case kBell:
      TerminalBell();
      return;
    case '\r':
      Kit.col = Kit.left;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (Kit.col > Kit.left) --Kit.col;
      return;
    default:
      break;
  }
  uint8_t* cell = KitCell(Kit.row, Kit.col);
  cell[0] = static_cast<uint8_t>(ch);
  cell[1] = Kit.attr;
  if (++Kit.col > Kit.right) {  // wrap at the window's right edge
    Kit.col = Kit.left;
    LineFeed();
  }
}

}  // namespace

void KitWrite(const char* text, int len) {
  // Before the screen is taken over, console text is plain lines on
  // standard error, where the installer was started: CR LF ends a line as
  // LF does.
  if (Kit.consoleToStderr) {
    SayWrapped(text, len);
    return;
  }
  KeepCursorInWindow();
  for (int i = 0; i < len; ++i) PutChar(text[i]);
}

void KitWrite(const char* text) {
  KitWrite(text, static_cast<int>(strlen(text)));
}

void KitWriteLine(const char* text) {
  KitWrite(text);
  KitWrite("\r\n", 2);
}

void KitClearWindow() {
  if (Kit.consoleToStderr) {
    Kit.consoleToStderr = false;
    TerminalTakeOver();
  }
  for (int r = Kit.top; r <= Kit.bottom; ++r) BlankRow(r);
  Kit.row = Kit.top;
  Kit.col = Kit.left;
}

void KitDeleteLine() {
  KeepCursorInWindow();
  ShiftUp(Kit.row);
}
