// The parts shared by the release-directory and the install-directory
// screens: the 56-cell directory field (row 17, columns 12 to 67) and the
// 72-column message line below it (row 21, from column 5).
#pragma once

#include <cstdint>

#include "screen/pstring.h"

// Shows value in the field (AttrCode 132), padded or cut to 56 cells.
void ShowDirectoryField(const PString& value);

// One pass of the editor over the field, then the value normalised (trailing
// blanks and underscores dropped, upper-cased, one trailing backslash
// dropped) and shown again, whatever key ended the edit.
void EditDirectoryField(PString& value, uint8_t& exitKey);

// Writes text on the message line, padded with blanks or cut to 72 columns
// (AttrCode 132); an empty text blanks the line.
void ShowMessageLine(const PString& text);
