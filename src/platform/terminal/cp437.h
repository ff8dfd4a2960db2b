// Internal to the terminal room.
// Code page 437, the PC's character set, and what a terminal shows for it:
// Unicode for a UTF-8 terminal; line drawing and ASCII for any other.
#pragma once

#include <cstdint>

// The Unicode code point shown for a CP437 byte. Bytes 01h-1Fh and 7Fh have
// glyphs on the PC screen (smileys, arrows, the house), not control meanings;
// 00h shows as a blank.
char16_t Cp437ToUnicode(uint8_t byte);

// Writes the UTF-8 form of a CP437 byte to out (room for 3 bytes) and returns
// its length.
int Cp437ToUtf8(uint8_t byte, char* out);

// The CP437 byte 80h-FFh that shows code point cp, or -1 when there is none.
// Only the upper half is searched: the glyphs of 01h-1Fh stand for control
// characters, and typing one (say the note of 0Dh) must not press Enter.
int Cp437FromUnicode(uint32_t cp);

// For a terminal whose character set is not UTF-8: the VT100 line-drawing
// letter (terminfo acsc) of a box line or corner, a shade or the full block,
// double lines drawn single; 0 for every other byte.
char Cp437AcsLetter(uint8_t byte);

// The nearest ASCII character of a CP437 byte, for a terminal that shows
// neither Unicode nor the line-drawing letter.
char Cp437ToAscii(uint8_t byte);
