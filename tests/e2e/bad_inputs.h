// Files a release tool is given by mistake, and what a refusal must look
// like: exit code 1, one line on standard error that starts with the tool
// and the file's name, and the file left as it was; and an unprivileged user
// to run the tools as.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness/run_program.h"
#include "harness/temp_files.h"

namespace twtest {

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// A way of making the file at `path` wrong.
struct BadInput {
  const char* what;
  std::function<void(const std::string& path)> make;
};

inline const BadInput kMissing = {"missing", [](const std::string&) {}};
inline const BadInput kDirectory = {
    "a directory", [](const std::string& p) { std::filesystem::create_directory(p); }};
inline const BadInput kFifo = {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }};
inline const BadInput kEmpty = {"empty", [](const std::string& p) { WriteFile(p, ""); }};
inline const BadInput kShortText = {"a short text",
                                    [](const std::string& p) { WriteFile(p, "hello\n"); }};
inline const BadInput kRandom = {
    "random bytes", [](const std::string& p) { WriteFile(p, RandomBytes(200000, 3)); }};

// What can be seen of a path from outside: its type and mode, its time and
// its bytes. A refusal must leave all of them alone.
struct PathState {
  bool exists = false;
  unsigned mode = 0;  // st_mode: type and permission bits
  int64_t mtimeNs = 0;
  std::string bytes;
  bool operator==(const PathState&) const = default;
};
inline void PrintTo(const PathState& s, std::ostream* os) {
  if (!s.exists) {
    *os << "absent";
    return;
  }
  *os << "mode " << std::oct << s.mode << std::dec << ", " << s.bytes.size() << " bytes, mtime "
      << s.mtimeNs << " ns";
}

inline PathState StateOf(const std::string& path) {
  PathState state;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.mode = st.st_mode;
  state.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode)) state.bytes = ReadFile(path);
  return state;
}

// Exit code 1 and exactly one line on standard error that names the path
// first, "TOOL: PATH: ..." (or "TOOL: cannot create PATH: ...", "TOOL:
// cannot write PATH: ..." for a file or directory it could not make), and
// contains `message`.
inline void ExpectRefusal(const RunResult& r, const std::string& tool, const std::string& path,
                          const std::string& message, int exitCode = 1) {
  EXPECT_EQ(r.exitCode, exitCode) << r.out << r.err;
  const bool named = r.err.rfind(tool + ": " + path + ": ", 0) == 0 ||
                     r.err.rfind(tool + ": cannot create " + path + ": ", 0) == 0 ||
                     r.err.rfind(tool + ": cannot write " + path + ": ", 0) == 0;
  EXPECT_TRUE(named) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line:\n" << r.err;
}

// Runs the release tools as a user without privileges, for refusals that
// come from the permission checks root bypasses: the test's own user, or,
// as root, the user nobody (through setpriv) on copies of the tools in
// `temp`, which is opened to others for it. skipReason() says why neither
// can be had here.
class OrdinaryUser {
 public:
  explicit OrdinaryUser(const TempDir& temp) : bin_(TW_BIN_DIR) {
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
      skipReason_ = "root passes every permission check, and there is no user nobody to run as";
      return;
    }
    prefix_ = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
               "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
    chmod(temp.path().c_str(), 0755);
    bin_ = temp / "bin";
    std::filesystem::create_directory(bin_);
    for (const char* tool : {"twpack", "twseal", "twsample"})
      std::filesystem::copy_file(BinPath(tool), bin_ + "/" + tool);
    const RunResult r = Run("twpack", {"--version"});
    if (r.exitCode != 0)
      skipReason_ = "root passes every permission check, and nobody cannot run the tools in " +
                    bin_ + " here (exit " + std::to_string(r.exitCode) + "): " + r.err;
  }

  const std::string& skipReason() const { return skipReason_; }

  RunResult Run(const std::string& tool, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = prefix_;
    argv.push_back(bin_ + "/" + tool);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram({.argv = argv});
  }

 private:
  std::vector<std::string> prefix_;  // runs what follows as nobody
  std::string bin_;
  std::string skipReason_;
};

}  // namespace twtest
