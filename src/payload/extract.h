// Extraction of one release entry, staged in the current directory.
#pragma once

#include <cstdint>

// Writes entry n (1..19) to a staging file beside its ReleaseFileTable name
// (see platform/staged_file.h): reads it from ReleaseHandle in chunks of at
// most 16384 bytes, unscrambles each chunk with the entry's EntryKey, writes
// it, lowers ProgressRemaining by the bytes written and advances the
// progress bar after every chunk; then stamps the staged file with
// ReleaseTimestamp. The name itself is not touched: StageCommit puts the
// file there.
// Returns the staging handle when the entry was written in full and dated
// (its writing to the disk begun), else -1, or kEntryDiskFull when a write
// stopped for lack of room; either way nothing is left behind. An entry
// whose header offset or size is negative or reaches past InstallerSize is
// not extracted at all: nothing is read and nothing is created.
int16_t ExtractEntry(int n);
constexpr int16_t kEntryDiskFull = -2;
