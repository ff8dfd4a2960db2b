// The environment and argument vectors of a program a test starts, and its
// end: every child leads a process group of its own (setsid), and the whole
// group is ended with it, so nothing a program started outlives the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace twtest {

// The test's own environment without the names in `unset` and those that
// `set` gives, then the `set` pairs.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& unset,
    const std::vector<std::pair<std::string, std::string>>& set);

// A null-terminated vector of pointers into `strings`, for execve.
std::vector<char*> CStrings(std::vector<std::string>& strings);

// True once the child has ended. It is left unreaped, so that its id still
// names its process group and cannot be reused meanwhile.
bool ChildEnded(pid_t pid);

// Kills what is left of the child's process group (and the child, should it
// not have made its group yet), then reaps the child. Returns its exit code,
// or 128 + the signal that ended it.
int EndChildGroup(pid_t pid);

}  // namespace twtest
