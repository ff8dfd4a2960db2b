// The text screen: 25 rows of 80 cells, as the PC's colour and monochrome
// text modes show it. Shared by video memory and the presenter.
#pragma once

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
