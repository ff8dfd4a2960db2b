// The presenter's output: one buffer of terminal bytes, filled from terminfo
// capabilities (with ANSI forms when the terminal's description lacks one)
// and sent with a single write. Internal to the presenter.
#pragma once

#include <cstdint>

// Reads the capabilities the presenter uses and the locale's character set;
// TermInfoLoad must have run.
void OutLoadCaps();

// True when writing the bottom-right cell would scroll the screen (automatic
// margins without the xterm "eat newline" glitch).
bool OutLastCellScrolls();

void OutAppend(const char* s, int n);
// A zero-terminated string, terminfo padding marks left out.
void OutAppend(const char* s);
void OutCursorTo(int row, int col);  // 0-based
// The colours of a DOS attribute byte, or its monochrome rendering.
void OutAttr(uint8_t attr, bool mono);
void OutResetAttr();
void OutReverse();  // attributes off, then reverse video
void OutCursorVisible(bool visible);
void OutClearScreen();
void OutClearToEnd();  // of the cursor's line
// One cell's character: UTF-8, or on another character set line drawing
// and ASCII; an invisible monochrome cell on a terminal without
// the invisible mode shows a blank.
void OutChar(uint8_t ch, bool blank);
// True when attr is invisible in monochrome (fg equal to bg) and the terminal
// has no invisible mode, so the cell must be shown as a blank.
bool OutBlankInMono(uint8_t attr);

// Sends the buffer to standard output and empties it.
void OutFlush();
// Moves the buffer's bytes to dst (at most cap) instead of sending them;
// returns the count.
int OutTake(char* dst, int cap);
