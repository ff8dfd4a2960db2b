// A picture of the terminal as an SVG: each cell's background and
// character in the colours of a VGA text screen, with the box-drawing and
// block characters drawn as lines and rectangles, so that frames join
// whatever font the viewer has. The text is the same for the same cells,
// so pictures can be compared as text.
#pragma once

#include <string>
#include <vector>

#include "harness/pty_session.h"

namespace twtest {

using CellGrid = std::vector<std::vector<Cell>>;  // [row][col]

// Every cell of the session's screen.
CellGrid ScreenCells(const PtySession& session);

// Replaces each occurrence of `from` within a row by `to` (which must not be
// longer), blanking the cells left over; the cells keep their colours.
void ReplaceText(CellGrid& cells, const std::string& from, const std::string& to);

std::string ScreenSvg(const CellGrid& cells);

}  // namespace twtest
