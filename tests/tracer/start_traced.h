// Starting the program under test as a traced child.
#pragma once

#include <sys/types.h>

#include "tracer/traced_calls.h"

namespace twtrace {

// Starts argv (argv[0] searched on PATH) as a child traced from its first
// instruction: seized before it runs a line of its own, and under a seccomp
// filter that stops it at the traced calls that `wanted` names alone, as it
// stops every process it starts. The child keeps the signal handling the
// tracer was started with. Returns its pid, or -1 with a message on
// standard error.
pid_t StartTraced(char* const argv[], bool (*wanted)(const TracedCall& call));

}  // namespace twtrace
