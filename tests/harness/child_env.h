// The environment and argument vectors of a program a test starts.
#pragma once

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

}  // namespace twtest
