// The screen kit: console text, windows, boxes, colours, cursor placement and
// the keyboard, on top of video memory and the terminal presenter.
// Rows and columns here are the kit's own: 1-based.
#pragma once

#include <cstdint>

// Ends the run (DOS function 4Ch): presents the last screen and leaves it
// standing, gives the terminal back as it was found with the cursor visible,
// then exits with code.
[[noreturn]] void ProgramExit(int code);

// The line that a signal ending the run (Ctrl-C, SIGTERM and the like)
// writes below the screen once the terminal is given back, on what the stop
// left: withRecord while the current directory holds the file `record`,
// else withoutRecord; null: no line. The texts stay in place for the rest
// of the run.
void KitSetStopNotes(const char* withoutRecord, const char* record, const char* withRecord);

// Binds console text to the kit. Until the first KitClearWindow the terminal
// is not taken over and console text goes to standard error as plain lines;
// the text attribute starts as 07h (the attribute under a terminal's cursor).
void KitStart();

// Console text output at the kit cursor in the kit's text attribute: CR to
// the window's left edge, LF to the next line, wrap at the window's right
// edge, scroll at its bottom. 07h sounds the bell and takes no cell.
void KitWrite(const char* text, int len);
void KitWrite(const char* text);      // zero-terminated
void KitWriteLine(const char* text);  // text, then CR LF

// Fills the window with blanks in the text attribute; cursor to its top-left.
void KitClearWindow();

// Cursor inside the window (a position outside it is ignored), and on the
// whole screen whatever the window.
void KitGotoXY(int col, int row);
void KitCursorOnScreen(int col, int row);
int KitWhereX();  // relative to the window
int KitWhereY();

// Removes the cursor's line of the window; lines below move up; the bottom
// line is blanked in the text attribute.
void KitDeleteLine();

void KitSetTextAttr(uint8_t attr);
uint8_t KitTextAttr();
// Replaces only the foreground (1 to 15), keeping the background.
void KitSetTextColor(uint8_t color);

// Colour mapping: unchanged on colour terminals; on monochrome ones colours
// fold to black, grey and white (70h and 0Fh map to themselves everywhere).
uint8_t KitMapColor(uint8_t attr);

void KitWindow(int left, int top, int right, int bottom);

// A frame of D5h B8h D4h BEh corners, CDh horizontals and B3h verticals; a
// non-empty title is centred on the top edge; the inside is untouched.
void KitFramedBox(int left, int top, int right, int bottom, uint8_t frameAttr, uint8_t titleAttr,
                  const char* title);

// No effect on a terminal.
void KitBorderColor(uint8_t attr);

// Stores characters and one attribute straight into the cells; the cursor
// does not move.
void KitDirectWrite(const char* text, int len, int row, int col, uint8_t attr);
// As KitDirectWrite, except that the bytes 01h, 02h and 03h switch between
// table[0] and table[1..3] and take no cell.
void KitHighlightWrite(const char* text, int len, int row, int col, const uint8_t table[4]);

// True when the kit sees a monochrome display (fewer than 8 colours or NO_COLOR).
bool KitIsMonochrome();

// True when a key is waiting; the key is not removed. Waits for nothing and
// presents nothing: a caller that polls it as a wait presents first.
bool KitKeyPressed();

// Waits for and returns the next BIOS key byte (an extended key arrives as 0
// followed by its scan code), without echo. Presents the screen first.
uint8_t KitReadKeyByte();

// Shows the cursor as a thin line (visible) or hides it.
void KitSetCursorVisible(bool visible);
bool KitCursorVisible();

// Brings the terminal up to date with video memory and the kit cursor.
void KitPresent();
// After a child process has run: the next presentation redraws everything.
void KitInvalidate();
