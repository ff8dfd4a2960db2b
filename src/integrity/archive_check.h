#pragma once

#include "platform/dir_search.h"

// Tests the release archive `archiveEntry` (found in ReleaseDir) against the
// length and four lane values in its trailer, with a progress bar. Returns
// with a cleared screen when the test passes, or when it fails and the user
// presses F10 on the warning screen; ESC there cancels the installation.
void RunIntegrityTest(const SearchRec& archiveEntry);

// The screen shown while the test runs: the explanation, the empty progress
// bar in its box and the "Please wait!" help line.
void DrawIntegrityTestScreen();
