// Old-file housekeeping around extraction, in the current directory.
#pragma once

#include "screen/pstring.h"

// The text of path up to and including its last backslash; empty when none.
PString DirectoryPart(const PString& path);

// Deletes every file matching pattern, clearing the read-only attribute first.
void DeleteMatching(const PString& pattern);

// Upgrade only, once the new files are staged and before they take their
// names: the old program files by name (plain deletions: a read-only one
// survives), then every old overlay file.
void RemoveOldProgramFiles();

// After extraction: NODELIST.AUT moves to TWNL.AUT, or a note says to delete it.
void HandleOldNodelist();

// After extraction: the data files this release no longer uses.
void DeleteObsoleteFiles();
