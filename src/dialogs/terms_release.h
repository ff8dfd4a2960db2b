#pragma once

// The terms screen (the user must type AGREE) and the release-directory
// screen, which may run the integrity test of the release archive.
void RunTermsAndReleaseCheck();
