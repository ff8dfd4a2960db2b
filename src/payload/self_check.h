// The self-check of the installer's own file, in the steps the install
// sequence calls between its other start-up work.
#pragma once

// ReleaseHandle := DosOpen of program parameter 0. Not examined here: a
// negative handle is reported by VerifyReleaseFile.
void OpenReleaseFile();

// InstallerSize := the size of the file ReleaseHandle has open, or 0 when
// the open failed. The file itself, not a search by its name, which could
// find another whose name differs only in case.
void MeasureInstallerFile();

// Reads the first 46403 bytes into ReleaseBuffer, unscrambles the header and
// compares its TotalSize with InstallerSize. Each failure writes one console
// line and ends the run with exit code 200: "Unable to open release file",
// "Release file empty" (fewer than 46403 bytes read), "Release file invalid".
// On return ReleaseHandle is positioned at offset 46403.
void VerifyReleaseFile();

// ProgressTotal := InstallerSize; ProgressRemaining := InstallerSize -
// EntryOffset[1], so the bytes in front of entry 1 count as done.
void StartProgressCounters();
