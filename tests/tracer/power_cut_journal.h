// The power-cut journal: what a power cut could keep or undo, from the
// program and from every program it starts, one change a line (paths
// without blanks), appended to DIR/journal for TWFAULT_JOURNAL=DIR:
//
//   N create INO MODE DIR NAME   a new file; DIR and NAME "-" when unnamed
//   N mkdir INO DIR NAME         a new directory
//   N link INO DIR NAME          a further name for a file
//   N rename INO DIR NAME DIR NAME
//   N unlink DIR NAME            a name removed (rmdir too)
//   N attr INO MODE MTIME        mode or times changed (MTIME in ns)
//   N fsync INO MODE MTIME FILE  the file flushed; FILE, in DIR, holds a
//                                copy of its bytes at that moment
//   N dirsync DIR                a directory flushed
//   N syncall                    the whole filesystem flushed
//   N complete                   the run says it is complete
//
// N is the fault point of the program's call; "c" marks a change by a
// program it started, made after the call on the line before it.
// sync_file_range flushes nothing the journal keeps; fdatasync keeps no
// times, so its MTIME is "-".
#pragma once

#include "tracer/traced_calls.h"

namespace twtrace {

void SetUpPowerCutJournal();
bool Journaling();
bool JournalWants(const TracedCall& call);

// At a call's entry: notes what its exit needs to know. Returns whether
// the exit must be seen.
bool JournalEntry(Call& call);

// At its exit: the journal line of a call that succeeded.
void JournalExit(const Call& call, long result);

// The program has said on its terminal that it is complete.
void JournalComplete(long point);

}  // namespace twtrace
