#pragma once

// The release-directory screen: the user names the directory that holds the
// release archive and may test the archive (F10) or skip the test (ESC).
void ChooseReleaseDirectory();
