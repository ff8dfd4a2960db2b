// Single-line boxes, drawn with AttrCode 131.
#pragma once

#include "screen/pstring.h"

// A box of `height` inner rows and `width` inner columns with its top-left
// corner at (row, col); the interior is cleared to blanks.
void DrawBox(int row, int col, int height, int width);

// A three-row box fitted around text, one blank between each side and the
// text, which is written with AttrCode 132 on row + 1 from col + 2.
void DrawTextBox(const char* text, int row, int col);
