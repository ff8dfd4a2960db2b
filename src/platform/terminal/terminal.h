// The terminal room's door: used by the kit, and by nothing above the
// platform.
// The presenter: shows video memory on the terminal and reads its keys.
// Capabilities come from terminfo, but the output is written here, without
// curses' screen handling: curses would switch to the alternate screen, and
// its end would throw away the installer's last screen.
#pragma once

#include <cstdint>

// True when standard input and standard output are both terminals.
bool TerminalIsTty();

// Loads the terminal's description and the locale's character set, and
// remembers the modes as found. Every signal whose default action ends the
// program (SIGKILL aside) then restores the terminal and ends the run with
// exit code 200; SIGTSTP (Ctrl-Z) gives the terminal back while the run is
// suspended, and SIGCONT takes it again.
void TerminalSetup();

// False when the terminal's description has no cursor addressing
// (TERM=dumb): the screens cannot be drawn there. A terminal without a
// description is taken to speak ANSI.
bool TerminalCanPlaceCursor();

// Fewer than 8 colours, or NO_COLOR set and not empty.
bool TerminalMonochrome();

// Takes over the terminal: raw mode, cleared screen. Presenting does nothing
// until this has run.
void TerminalTakeOver();
bool TerminalActive();

// Brings the terminal up to date: the changed cells, then the cursor at
// (row, col), 0-based, shown or hidden.
void TerminalPresent(const uint8_t* cells, int row, int col, bool cursorVisible);
// The next presentation redraws every cell (after a child process has run).
void TerminalInvalidate();

// Sounds the bell now.
void TerminalBell();

// Waits up to timeoutMs (-1: for ever) for input and reads what is there.
// Returns the byte count, 0 when the time ran out or a signal came in (a
// resize is handled by the next presentation), -1 when the input is gone.
int TerminalRead(char* buf, int cap, int timeoutMs);

// The line a signal that ends the run writes once the terminal is restored:
// withRecord while the current directory holds the file `record`, else
// withoutRecord (null: none). The texts stay in place for the rest of the
// run.
void TerminalSetStopNotes(const char* withoutRecord, const char* record, const char* withRecord);

// Writes text to standard error, broken between words so that no line is
// wider than the terminal there (a word wider than a whole line is cut at
// its edge); CR is left out and LF ends a line. Unbroken when standard error
// is not a terminal. Async-signal-safe.
void SayWrapped(const char* text, int len);

// Every way out, after the last presentation: the attributes off, the cursor
// visible and the modes as found. The screen stays
// standing.
void TerminalRestore();
