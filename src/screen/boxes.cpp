/*
 * Builds each edge of a box as one PString and writes it through WriteAt. DrawTextBox draws the
 * box first, because the blank interior would wipe out the text.
 */
#include "screen/boxes.h"

#include <cstring>

#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/text.h"

namespace {

constexpr char kUpperLeft = '\xDA';
constexpr char kUpperRight = '\xBF';
constexpr char kLowerLeft = '\xC0';
constexpr char kLowerRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

// left, width copies of fill, right.
PString Edge(char left, char fill, int width, char right) {
  PString line;
  line.Append(left);
  line.Append(RepeatChar(fill, width));
  line.Append(right);
  return line;
}

}  // namespace

// Both sizes leave out the border: DrawBox(2, 0, 20, 78) covers rows 2 to 23 and columns 0 to 79.
void DrawBox(int row, int col, int height, int width) {
  WriteAt(Edge(kUpperLeft, kHorizontal, width, kUpperRight), row, col, kAttrFrame);
  PString side = Edge(kVertical, ' ', width, kVertical);
  for (int i = 1; i <= height; ++i) WriteAt(side, row + i, col, kAttrFrame);
  WriteAt(Edge(kLowerLeft, kHorizontal, width, kLowerRight), row + height + 1, col, kAttrFrame);
}

void DrawTextBox(const char* text, int row, int col) {
  // The extra 2 is one blank on each side: a text of 10 gives width 12.
  DrawBox(row, col, 1, static_cast<int>(strlen(text)) + 2);
  WriteAt(text, row + 1, col + 2, kAttrHighlight);
}
