// What the terminal's source files share: the session (terminal_session.cpp)
// owns the modes and the signals, the presenter (terminal_present.cpp) owns
// what the terminal shows, and the input (terminal_input.cpp) reads keys.
// Internal to the terminal layer.
#pragma once

#include <poll.h>
#include <time.h>

// Session.

// Once for each resize: the flag the SIGWINCH handler sets. No system call.
bool SessionTakeResize();
// Waits on p up to limit (null: for ever), as ppoll does. Returns 1 when p is
// ready, 0 when the time ran out or a signal came (a resize, pending or
// arriving, ends the wait at once), -1 on an error.
int SessionPoll(struct pollfd* p, const struct timespec* limit);
// Builds the bytes a signal that ends or suspends the run writes: they leave
// the cursor at the start of the given row, below the picture, or on the
// first of the notice's rows, clearing them (the presenter's ClearNotice).
void SessionPrepareSignalRestore(int row, int noticeRows);

// Presenter.

// Decides the monochrome rendering; terminfo must be loaded.
void PresenterSetup();
// A cleared screen with the attributes off; nothing is known about what the
// terminal shows, so the next presentation sends every cell.
void PresenterClearScreen();
// The terminal's size read anew, then a cleared screen.
void PresenterRestartScreen();
// Before the terminal is given back at the end: the notice of a small
// terminal cleared, the cursor back where it was presented.
void PresenterLeave();
// Clears the rows of the notice of a small terminal.
void ClearNotice();

// Wrapped text.

// How much of text[0..len) goes on a line with `room` columns left, in a
// window `width` columns wide: the words that fit whole with the blanks
// between them, or, at the start of a line, as much of a longer word as
// the line holds; 0 when the first word must go to the next line.
int FitLine(const char* text, int len, int room, int width);
// The columns of the terminal on standard error; 0 when it is none.
int TerminalWidth();

// Input.

// Teaches the key decoder the terminal's own key strings; terminfo must be
// loaded.
void InputLearnTerminalKeys();
