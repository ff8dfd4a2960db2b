// Ending the run from a screen: no screen left standing behind the line.
#pragma once

// Clears the screen, shows the cursor, writes text and detail as one line
// and ends the run with exit code `code`.
[[noreturn]] void EndOnClearScreen(const char* text, const char* detail, int code);
