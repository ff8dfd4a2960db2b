// Free space as a test gives it: statfs and fstatfs report
// TWTEST_FREE_BYTES bytes free, so a test can give a directory any free
// space without a filesystem of that size. With TWTEST_FREE_UNDER set, only
// names inside that directory are affected, like a small drive mounted
// there. With TWTEST_FREE_IF_EXISTS set to a path, the figure holds only
// while that file exists, as if whatever made it had filled the drive: a run
// can pass one check and meet the figure at a later one. Without
// TWTEST_FREE_BYTES every answer is left as the kernel gave it. Every
// traced process sees the figure, the programs it starts too.
#pragma once

#include "tracer/traced_calls.h"

namespace twtrace {

void SetUpFreeSpace();
bool FakingFreeSpace();
bool FreeSpaceWants(const TracedCall& call);

// At a call's entry: whether its exit must be seen to rewrite its answer.
bool FreeSpaceEntry(const Call& call);

// At its exit: the answer rewritten in the process's memory.
void FreeSpaceExit(const Call& call, long result);

}  // namespace twtrace
