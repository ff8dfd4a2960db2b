// Runs a program without a terminal: standard input from a string (or
// empty), standard output and error captured.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace twtest {

struct RunOptions {
  std::vector<std::string> argv = {};  // argv[0] is the program (searched on PATH)
  std::vector<std::pair<std::string, std::string>> setEnv = {};
  std::vector<std::string> unsetEnv = {};
  std::string workDir = {};  // empty: the test's current directory
  std::string input = {};    // written to standard input, which is then closed
  int timeoutMs = 10000;
};

struct RunResult {
  int exitCode = -1;  // 128 + signal when killed; -1 when it timed out (killed)
  std::string out;
  std::string err;
};

RunResult RunProgram(const RunOptions& options);

// Held while a child is forked. A test that starts programs from several
// threads holds it too while it writes a file that one of them may run: a
// child forked meanwhile would keep that file open for writing, and it could
// not be run ("text file busy").
std::mutex& ForkLock();

// Full path of a program the build made (tools, test programs, twinstall,
// and twtrace, the tracer a test runs a program under: argv = {BinPath(
// "twtrace"), program, ...}, set up through the environment, see
// tests/tracer).
std::string BinPath(std::string_view name);

// Why twtrace cannot trace a program here (a container may refuse ptrace or
// seccomp filters); "" when it can. A test that needs it skips with this.
std::string TracerRefusal();

}  // namespace twtest
