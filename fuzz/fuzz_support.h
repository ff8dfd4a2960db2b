// What every fuzz target shares: property checks that stop the run with a
// message, a scratch directory, and the installer's end of run caught as an
// exception, so that a path which ends the program can be fuzzed too.
#pragma once

#include <cstddef>
#include <string>

namespace fuzz {

// A broken property: prints what and where, then aborts, which libFuzzer
// reports as a crash and saves the input.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(cond, what)                                                     \
  do {                                                                             \
    if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond ": " + std::string(what)); \
  } while (0)

// The installer ended the run (exit) while `ProgramEndCatcher` was alive.
struct ProgramEnded {
  int code;
};

// While one lives, exit() from the code under test throws ProgramEnded
// instead of ending the process (the targets link with --wrap=exit). Outside
// one, exit() ends the process as usual: libFuzzer itself uses it.
class ProgramEndCatcher {
 public:
  ProgramEndCatcher();
  ~ProgramEndCatcher();
  ProgramEndCatcher(const ProgramEndCatcher&) = delete;
  ProgramEndCatcher& operator=(const ProgramEndCatcher&) = delete;
};

// A fresh directory under $TMPDIR (else /dev/shm, else /tmp) for the
// process, removed with its contents when the process ends normally.
const std::string& ScratchDir();

// The current directory for one input: entered when made, left when gone.
// (Not for the whole run: libFuzzer reads corpus directories named relative
// to where it started.)
class WorkIn {
 public:
  explicit WorkIn(const std::string& dir);
  ~WorkIn();
  WorkIn(const WorkIn&) = delete;
  WorkIn& operator=(const WorkIn&) = delete;

 private:
  int saved_;
};

// Removes every entry of a directory (not the directory itself).
void EmptyDir(const std::string& dir);

bool WriteFile(const std::string& path, const void* bytes, size_t size);
// The whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& out);

// Row `row` (0-based) of video memory as its character bytes.
std::string ScreenRow(int row);

}  // namespace fuzz
