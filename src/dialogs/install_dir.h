#pragma once

#include "screen/pstring.h"

// The install-directory screen. Returns '1' when the chosen directory holds
// TW.EXE (upgrade), '0' otherwise. On return the target is current.
char AskInstallDir();

// True when a new file can be created in dir (given without a trailing
// backslash).
bool IsDirWritable(const PString& dir);
