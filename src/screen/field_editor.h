#pragma once

#include <cstdint>

#include "screen/pstring.h"

// Edits a one-line field of w cells at (row, col) in place: the cells are the
// buffer. On return text holds exactly the w cells, the field is painted in
// attr, the cursor is hidden and exitKey holds the key that ended editing.
void EditField(PString& text, int w, int row, int col, uint8_t attr, uint8_t& exitKey);
