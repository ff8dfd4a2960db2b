// Extraction of one release entry into the current directory.
#pragma once

// Writes entry n (1..19) under its ReleaseFileTable name: reads it from
// ReleaseHandle in chunks of at most 16384 bytes, unscrambles each chunk with
// the entry's EntryKey, writes it, lowers ProgressRemaining by the bytes
// written and advances the progress bar after every chunk; then stamps the
// file with ReleaseTimestamp.
// Returns true only when the entry was written in full. An entry whose header
// offset or size is negative or reaches past InstallerSize is not extracted
// at all: nothing is read, and no file is created or truncated.
bool ExtractEntry(int n);
