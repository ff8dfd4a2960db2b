// What the terminal's source files share: the session (terminal_session.cpp)
// owns the modes and the signals, the presenter (terminal_present.cpp) owns
// what the terminal shows, and the input (terminal_input.cpp) reads keys.
// Internal to the terminal layer.
#pragma once

#include <signal.h>

// Session.

// Once for each resize: the handler's flag, or a resize still pending under
// the mask (one that came while no key was awaited).
bool SessionTakeResize();
// The mask for the wait for input: the mask as found without SIGWINCH, so a
// resize wakes the wait. Null while the terminal is not ours.
const sigset_t* SessionWaitMask();
// Builds the bytes the fatal-signal handler writes, for a screen of the given
// number of rows.
void SessionPrepareSignalRestore(int rows);

// Presenter.

// Decides the monochrome rendering; terminfo must be loaded.
void PresenterSetup();
// A cleared screen with the attributes off; nothing is known about what the
// terminal shows, so the next presentation sends every cell.
void PresenterClearScreen();
// The terminal's size read anew, then a cleared screen.
void PresenterRestartScreen();

// Input.

// Teaches the key decoder the terminal's own key strings; terminfo must be
// loaded.
void InputLearnTerminalKeys();
