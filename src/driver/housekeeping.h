// Old-file housekeeping around extraction, in the current directory.
#pragma once

#include "screen/pstring.h"

// The text of path up to and including its last backslash; empty when none.
PString DirectoryPart(const PString& path);

// Deletes every file matching pattern, read-only ones too (as clearing the
// attribute first does); no file's mode changes. False when one of them
// could not be deleted.
bool DeleteMatching(const PString& pattern);

// Upgrade only, before the new files take their names: the old program
// files by name (plain deletions: a read-only one survives), then every old
// overlay file. Returns nullptr, or the name or pattern of a file that
// could not be deleted for another reason than a read-only program file.
const char* RemoveOldProgramFiles();

// True when RemoveOldProgramFiles clears and deletes a file of this name,
// read-only or not.
bool RemovalClears(const char* name);

// After extraction: NODELIST.AUT moves to TWNL.AUT, or a note says to delete it.
void HandleOldNodelist();

// After extraction: the data files this release no longer uses.
void DeleteObsoleteFiles();
