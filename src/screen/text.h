// String helpers that the screens use to lay text out.
#pragma once

#include "screen/pstring.h"

PString RepeatChar(char ch, int count);
// Filled with blanks to width, or cut to width.
PString PadRight(const PString& text, int width);
// The same length, the text moved to the middle; of an odd number of spare
// blanks the extra one goes to the left.
PString CenterText(const PString& text);
// Without trailing blanks and underscores.
PString TrimRight(const PString& text);
// a-z to A-Z; every other byte unchanged.
PString UpperCase(const PString& text);
