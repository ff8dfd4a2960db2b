// The command-line conventions every tool follows, the ones users of tar and
// zip expect: --help and -h print the usage on standard output and exit 0,
// --version prints the name and version, wrong usage is two lines on
// standard error with exit code 2, and a refusal is one line on standard
// error naming the file and what is wrong, with exit code 1.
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
  const char* synopsis;     // the "Usage:" lines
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

// Prints "NAME: PROBLEM" and "Try 'NAME --help' for more information." on
// standard error, as GNU tools do; returns kExitUsage.
int UsageError(const Tool& tool, const std::string& problem);

// 'word', as a usage error quotes what it could not make sense of.
std::string Quoted(const std::string& word);

// "cannot VERB PATH: REASON", the system's reason for errno value `error`:
// a refusal to make or write a file names the path that failed.
std::string CannotError(const char* verb, const std::string& path, int error);

// Prints "NAME: MESSAGE" on standard error; returns kExitFailed.
int Refuse(const Tool& tool, const std::string& message);

// Runs body, turning anything it throws into a refusal: a tool ends with an
// exit code and a message, never with an abort.
int Guarded(const Tool& tool, int (*body)(const std::vector<std::string>& operands),
            const std::vector<std::string>& operands);

}  // namespace twtool
