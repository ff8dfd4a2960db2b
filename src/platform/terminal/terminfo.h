// Internal to the terminal room.
// The terminal's capabilities from the terminfo database. Kept apart because
// <term.h> defines hundreds of lower-case macros (lines, columns, bell ...).
#pragma once

// Loads the entry for $TERM once; later calls return the first answer.
// False when there is no usable entry.
bool TermInfoLoad();

// A string capability by its terminfo name, or nullptr when the terminal
// lacks it (or no entry was loaded).
const char* TermInfoString(const char* name);

// A numeric capability, or -1 when absent.
int TermInfoNumber(const char* name);

// A boolean capability; false when absent.
bool TermInfoFlag(const char* name);

// The capability with its parameters filled in (tiparm). The result lives in
// a buffer that the next call overwrites.
const char* TermInfoParams(const char* cap, int a, int b = 0);
