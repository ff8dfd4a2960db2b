// Old-file housekeeping around extraction, in the current directory.
#pragma once

#include "screen/pstring.h"

// The text of path up to and including its last backslash; empty when none.
PString DirectoryPart(const PString& path);

// Each of these leaves a file that cannot be deleted where it is, and goes
// on. Each returns false, at once, when the directory could not be read or
// a name could not be looked up: what the directory holds is then not known,
// and nothing is taken for absent.

// Deletes every file matching pattern, read-only ones too (as clearing the
// attribute first does); no file's mode changes.
bool DeleteMatching(const PString& pattern);

// Upgrade only, before the new files take their names: the old program
// files by name (plain deletions: a read-only one survives), then every old
// overlay file.
bool RemoveOldProgramFiles();

// True when RemoveOldProgramFiles clears and deletes a file of this name,
// read-only or not.
bool RemovalClears(const char* name);

// After extraction: NODELIST.AUT moves to TWNL.AUT, or a note says to delete it.
bool HandleOldNodelist();

// After extraction: the data files this release no longer uses.
bool DeleteObsoleteFiles();
