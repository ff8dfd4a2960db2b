// Direct cell writes into video memory, 0-based rows and columns. No
// clipping: a text that runs past column 79 goes on at column 0 of the next
// row. Writes beyond the last cell of the screen are dropped.
#pragma once

#include <cstdint>

#include "screen/pstring.h"

void WriteAt(const PString& text, int row, int col, uint8_t attr);
// A fixed text: no PString is made for it.
void WriteAt(const char* text, int row, int col, uint8_t attr);
void PutCharAt(char ch, int row, int col, uint8_t attr);
char ReadCharAt(int row, int col);
void PaintAttr(int count, int row, int col, uint8_t attr);

// A fixed text of a screen: its place and attribute code. Screens keep their
// texts in tables of these.
struct ScreenText {
  uint8_t row;
  uint8_t col;
  uint8_t attr;
  const char* text;
};

void WriteTexts(const ScreenText* texts, int count);
template <int N>
void WriteTexts(const ScreenText (&texts)[N]) {
  WriteTexts(texts, N);
}
