// The fault points: the program's calls that change or read a file,
// numbered from 1, each logged, and one of them failed or killed at.
//
//   TWFAULT_LOG=FILE   appends a line per counted call:
//                        N change|read CALL ARGUMENTS [-> fd=...] = RESULT
//                      (" !EIO", " !ENOSPC" or " !KILL" instead of the
//                      result at the chosen point); lines starting "-" are
//                      notes that help read the rest
//   TWFAULT_AT=N       acts at the Nth call, at its entry, and logs that
//                      call alone:
//   TWFAULT_ACTION=fail  the call is not made and fails: ENOSPC for a
//                        write or an allocation, EIO for anything else
//   TWFAULT_ACTION=kill  the program gets SIGKILL
//   TWFAULT_FROM=KEYS  counting starts once the program has read KEYS
//                      from its terminal (F10's sequence, say), so that the
//                      numbering does not depend on how start-up went;
//                      unset, it starts with the program
//   TWFAULT_ONLY=CALL  counts the calls of that name alone (openat,
//                      getdents64...), numbered among themselves: the
//                      program then stops at those calls alone, and a run
//                      faulted at a point taken from a full log is cheaper
#pragma once

#include <string>

#include "tracer/traced_calls.h"

namespace twtrace {

void SetUpFaultPoints();

// Whether the program must stop at a call of this kind.
bool FaultPointsWant(const TracedCall& call);

// Every point goes into the log (no point chosen, no call singled out).
bool LoggingEveryPoint();

// At the entry of a call of the program itself: numbers it when it counts,
// logs it, and fails it (call.injected) or kills the program when it is the
// chosen point. Returns whether its exit must be seen.
bool FaultPointEntry(Call& call);

// At its exit, with what it returned: the rest of its log line, and whether
// counting starts here.
void FaultPointExit(Call& call, long result);

// How many calls have been counted so far.
long PointsSoFar();

// The chosen point is behind: the program's calls need no more looking at.
bool FaultPointsDone();

// Writes out what is left of the log.
void EndFaultPoints();

// An uncounted line in the log.
void NoteInLog(const std::string& text);

}  // namespace twtrace
