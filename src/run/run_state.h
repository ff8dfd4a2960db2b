// The run state: the handful of values that exist once for the whole run.
// The driver sets them up; the stages read them and update the ones they own.
#pragma once

#include <cstdint>

#include "screen/pstring.h"

// InstallState: the two remembered directories, kept in TARNWIK.INS.
extern PString ReleaseDir;  // where the release archive lies; default the start directory
extern PString InstallDir;  // the target directory; default empty

// '0' fresh install, '1' upgrade; the result of the install-directory screen.
extern char InstallMode;

// True when the target holds the record of an install that an earlier run
// began and did not finish: this run completes it, in the record's mode.
extern bool ResumedRun;

// The installer's own file: a handle, or a negated DOS error code.
extern int16_t ReleaseHandle;
// Size of the installer's own file as its directory entry reports it.
extern int32_t InstallerSize;

// Extraction progress: the bar shows (ProgressTotal - ProgressRemaining) of
// ProgressTotal. The bytes in front of entry 1 count as done from the start.
extern int32_t ProgressTotal;
extern int32_t ProgressRemaining;

// Bytes of old files that the install will replace (counted by SumReplacedSizes).
extern int32_t ReplacedTotal;
