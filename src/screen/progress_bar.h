// The progress bar: 57 cells on row 15, columns 12 to 68, under a scale line
// on row 14. Extraction and the integrity test fill it by the same rule.
#pragma once

#include <cstdint>

constexpr int kProgressCells = 57;

// The scale at row 14 (AttrCode 131) and the empty track at row 15
// (AttrCode 132): FEh marks at 0, 25, 50, 75 and 100 per cent, F9h between.
void DrawProgressTrack();

// Paints the first done * 57 / total cells with AttrCode 212. Out-of-range
// values (a total of 0 or less, done outside 0..total) paint a clamped count,
// never more than the 57 cells of the bar. The terminal is brought up to
// date after every repaint.
void AdvanceProgressBar(int32_t done, int32_t total);
