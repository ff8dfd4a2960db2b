/*
 * Turns rows and columns into offsets in VideoMemory, with CellOffset as the bounds check that
 * reads and writes share. Attribute codes pass through MapAttr on the way in. The terminal is not
 * touched here; changes show once the presenter mirrors them.
 */
#include "screen/cells.h"

#include <cstring>

#include "platform/video.h"
#include "screen/attributes.h"

namespace {

constexpr int kCellCount = kScreenRows * kScreenCols;

// Offset of cell number `cell` counted from the top-left; -1 when it lies
// outside video memory.
int CellOffset(int row, int col, int i) {
  // Counting cells across row ends makes texts wrap: row 0, col 79, i 1 is cell 80, offset 160,
  // the start of row 1.
  long cell = static_cast<long>(row) * kScreenCols + col + i;
  return (cell >= 0 && cell < kCellCount) ? static_cast<int>(cell * 2) : -1;
}

void WriteCells(const char* text, int len, int row, int col, uint8_t attr) {
  uint8_t a = MapAttr(attr);
  for (int i = 0; i < len; ++i) {
    int at = CellOffset(row, col, i);
    // Skips instead of stopping, since a text that starts before cell 0 may still reach the
    // screen.
    if (at < 0) continue;
    VideoMemory[at] = static_cast<uint8_t>(text[i]);
    VideoMemory[at + 1] = a;
  }
}

}  // namespace

void WriteAt(const PString& text, int row, int col, uint8_t attr) {
  WriteCells(text.text, text.len, row, col, attr);
}

void WriteAt(const char* text, int row, int col, uint8_t attr) {
  WriteCells(text, static_cast<int>(strlen(text)), row, col, attr);
}

void PutCharAt(char ch, int row, int col, uint8_t attr) {
  int at = CellOffset(row, col, 0);
  if (at < 0) return;
  VideoMemory[at] = static_cast<uint8_t>(ch);
  VideoMemory[at + 1] = MapAttr(attr);
}

char ReadCharAt(int row, int col) {
  int at = CellOffset(row, col, 0);
  return at < 0 ? ' ' : static_cast<char>(VideoMemory[at]);
}

void WriteTexts(const ScreenText* texts, int count) {
  for (int i = 0; i < count; ++i) WriteAt(texts[i].text, texts[i].row, texts[i].col, texts[i].attr);
}

// Leaves the characters alone, so a field or the progress track can be recoloured in place.
void PaintAttr(int count, int row, int col, uint8_t attr) {
  uint8_t a = MapAttr(attr);
  for (int i = 0; i < count; ++i) {
    int at = CellOffset(row, col, i);
    if (at >= 0) VideoMemory[at + 1] = a;
  }
}
