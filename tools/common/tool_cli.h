// The command-line conventions every tool follows, the ones users of tar and
// zip expect: --help and -h print the usage on standard output and exit 0,
// --version prints the name and version, wrong usage goes to standard error
// with exit code 2, and a refusal is one line on standard error naming the
// file and what is wrong, with exit code 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace twtool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // refused, failed, or an I/O error
constexpr int kExitUsage = 2;

// What --help shows, in this order: synopsis, description, the options
// every tool shares, exit status.
struct Tool {
  const char* name;         // "twpack"
  const char* synopsis;     // the "Usage:" lines, shown with every usage error too
  const char* description;  // what the tool does and its commands
  const char* exitStatus;   // one line or more per exit code
};

// The operands of a command line, or the exit code when it was settled by
// --help, -h, --version or a usage error. Options may stand anywhere before
// "--"; what follows "--" (or "-" alone) is an operand.
struct CommandLine {
  std::vector<std::string> operands;
  std::optional<int> exitCode;
};
CommandLine ParseCommandLine(const Tool& tool, int argc, char** argv);

// Prints "NAME: PROBLEM", the synopsis and a pointer to --help on standard
// error; returns kExitUsage.
int UsageError(const Tool& tool, const std::string& problem);

// Prints "NAME: MESSAGE" on standard error; returns kExitFailed.
int Refuse(const Tool& tool, const std::string& message);

// Runs body, turning anything it throws into a refusal: a tool ends with an
// exit code and a message, never with an abort.
int Guarded(const Tool& tool, int (*body)(const std::vector<std::string>& operands),
            const std::vector<std::string>& operands);

}  // namespace twtool
