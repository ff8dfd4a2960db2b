// The kit's drawing: a framed box and direct string writes with hardware
// attribute bytes. Positions are the kit's 1-based screen rows and columns.
#include <cstring>

#include "platform/kit.h"
#include "platform/kit/kit_state.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kTopLeft = 0xD5;  // double horizontal, single vertical
constexpr uint8_t kTopRight = 0xB8;
constexpr uint8_t kBottomLeft = 0xD4;
constexpr uint8_t kBottomRight = 0xBE;
constexpr uint8_t kHorizontal = 0xCD;
constexpr uint8_t kVertical = 0xB3;

constexpr int kCellCount = kScreenRows * kScreenCols;

// Stores one cell at a linear position; video memory is contiguous, so a
// string that runs past column 80 goes on in the next row. Cells beyond the
// screen are dropped.
void Store(int cell, uint8_t ch, uint8_t attr) {
  if (cell < 0 || cell >= kCellCount) return;
  VideoMemory[cell * 2] = ch;
  VideoMemory[cell * 2 + 1] = attr;
}

int CellIndex(int row, int col) {
  return (row - 1) * kScreenCols + (col - 1);
}

bool IsToggle(char ch) {
  return ch >= 0x01 && ch <= 0x03;
}

}  // namespace

void KitFramedBox(int left, int top, int right, int bottom, uint8_t frameAttr, uint8_t titleAttr,
                  const char* title) {
  if (left >= right || top >= bottom) return;
  for (int c = left + 1; c < right; ++c) {
    Store(CellIndex(top, c), kHorizontal, frameAttr);
    Store(CellIndex(bottom, c), kHorizontal, frameAttr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    Store(CellIndex(r, left), kVertical, frameAttr);
    Store(CellIndex(r, right), kVertical, frameAttr);
  }
  Store(CellIndex(top, left), kTopLeft, frameAttr);
  Store(CellIndex(top, right), kTopRight, frameAttr);
  Store(CellIndex(bottom, left), kBottomLeft, frameAttr);
  Store(CellIndex(bottom, right), kBottomRight, frameAttr);
  int len = title ? static_cast<int>(strlen(title)) : 0;
  int inner = right - left - 1;
  if (len == 0) return;
  if (len > inner) len = inner;
  KitDirectWrite(title, len, top, left + 1 + (inner - len) / 2, titleAttr);
}

void KitDirectWrite(const char* text, int len, int row, int col, uint8_t attr) {
  int at = CellIndex(row, col);
  for (int i = 0; i < len; ++i) Store(at + i, static_cast<uint8_t>(text[i]), attr);
}

// A toggle byte (01h, 02h or 03h) switches from table[0] to its own entry;
// the next toggle switches back to table[0].
void KitHighlightWrite(const char* text, int len, int row, int col, const uint8_t table[4]) {
  int at = CellIndex(row, col);
  int entry = 0;
  for (int i = 0; i < len; ++i) {
    if (IsToggle(text[i])) {
      entry = entry == 0 ? text[i] : 0;
      continue;
    }
    Store(at++, static_cast<uint8_t>(text[i]), table[entry]);
  }
}
