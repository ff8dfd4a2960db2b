// The program's word on its terminal that the run is complete, for the
// power-cut journal: a cut after it must lose nothing.
#pragma once

#include "tracer/traced_calls.h"

namespace twtrace {

// Whether writes must be looked at: for the journal, or a log of every point.
bool CompletionWants(const TracedCall& call);

// At the entry of a write of the program itself: when it writes "complete"
// to its terminal (or another file that is not a regular one), a note in
// the log and a "complete" line in the journal.
void WatchForComplete(const Call& call);

}  // namespace twtrace
