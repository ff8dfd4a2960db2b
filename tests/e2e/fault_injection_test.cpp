// Every call by which the installer changes a file, failed in turn (a full
// disk on writes, an I/O error on the rest) and killed at in turn, on an
// upgrade and on a fresh install of a release of tiny files. After each,
// the target must be as it was, as a clean run leaves it, or brought to
// exactly the clean result by one more ordinary run; and a run that did not
// finish the install never says it did.
//
// The faults come from tests/shims/fault_shim.cpp, preloaded into the
// installer alone: the stand-ins for the old product's export and archive
// commands, run through COMSPEC, are not counted.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

// --- The release and the two starting points ----------------------------

// The 19 release files, a few bytes each (one empty), and the installer
// that carries them: a run makes few calls, so every one can be tried.
const std::string& TinyInstaller() {
  static const std::string installer = [] {
    static TempDir dir;
    const std::string release = dir / "release";
    fs::create_directories(release);
    for (const std::string& name : ReleaseNames())
      WriteFile(release + "/" + name, name == "TWNET.050" ? "" : "new " + name + "\r\n");
    const std::string out = dir / "TW152OS2.EXE";
    RunResult r =
        RunProgram({.argv = {BinPath("twpack"), "pack", BinPath("twinstall"), release, out}});
    if (r.exitCode != 0) {
      ADD_FAILURE() << "twpack: " << r.out << r.err;
      abort();
    }
    return out;
  }();
  return installer;
}

// The command interpreter's stand-in: the export and the archive come out
// the same on every run, so that two clean runs leave the same bytes.
constexpr char kComspec[] =
    "#!/bin/sh\n"
    "case \"$2\" in\n"
    "  'TW EXPORT'*) printf 'exported settings\\r\\n' > TARNWIK.AUT ;;\n"
    "  'PKZIP OLD-CFG.ZIP'*) printf 'PK settings archive\\r\\n' > OLD-CFG.ZIP ;;\n"
    "esac\n";

constexpr int64_t kOldTime = 700000000;  // 1992

// An old installation: program files and overlays the upgrade removes (one
// read-only), a file the release replaces, the nodelist it renames, an
// obsolete data file, settings it keeps and a stale settings archive.
void MakeOldInstallation(const std::string& dir) {
  fs::create_directories(dir);
  for (const char* name : {"TW.EXE", "TWUTIL.EXE", "TW01.151", "TW03.151", "TWHELP.TXT",
                           "NODELIST.AUT", "DATABASE.DAT", "KEEP.DSI", "OLD-CFG.ZIP"})
    WriteFile(dir + "/" + name, std::string("old ") + name + "\r\n");
  chmod((dir + "/TW03.151").c_str(), 0444);
  for (const auto& e : fs::directory_iterator(dir)) SetFileMtime(e.path(), kOldTime);
}

enum class Mode { kUpgrade, kFresh };
enum class Fault { kFail, kKill };

// --- What a directory holds ----------------------------------------------

struct Entry {
  std::string bytes;  // "<dir>" for a directory, "-> target" for a link
  int mode = 0;
  int64_t mtime = 0;
};

// The target: absent, or every name in it.
struct State {
  bool exists = false;
  std::map<std::string, Entry> entries;
};

State Capture(const std::string& dir) {
  State state;
  std::error_code error;
  state.exists = fs::is_directory(dir, error);
  if (!state.exists) return state;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string path = e.path().string();
    Entry& entry = state.entries[e.path().filename().string()];
    struct stat st;
    lstat(path.c_str(), &st);
    entry.mode = st.st_mode & 07777;
    entry.mtime = st.st_mtime;
    if (S_ISLNK(st.st_mode))
      entry.bytes = "-> " + fs::read_symlink(e.path()).string();
    else if (S_ISDIR(st.st_mode))
      entry.bytes = "<dir>";
    else
      entry.bytes = ReadFile(path);
  }
  return state;
}

// The files each run makes anew: their dates are the run's own.
bool DatedByTheRun(const std::string& name) {
  return name == "TARNWIK.AUT" || name == "OLD-CFG.ZIP" || name == "TARNWIK.INS";
}

std::string Shown(const std::string& bytes) {
  std::string out;
  for (char c : bytes.substr(0, 24))
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return "\"" + out + (bytes.size() > 24 ? "...\"" : "\"");
}

// "" when got is want (names, bytes, modes, and the dates of every file
// but those the run makes anew); otherwise each difference.
std::string Differences(const State& got, const State& want) {
  if (got.exists != want.exists) return got.exists ? "the directory exists" : "no directory";
  std::ostringstream out;
  for (const auto& [name, w] : want.entries) {
    auto it = got.entries.find(name);
    if (it == got.entries.end()) {
      out << " " << name << " missing;";
      continue;
    }
    const Entry& g = it->second;
    if (g.bytes != w.bytes) out << " " << name << " holds " << Shown(g.bytes) << ";";
    if (g.mode != w.mode) out << " " << name << " mode " << std::oct << g.mode << std::dec << ";";
    if (g.mtime != w.mtime && !DatedByTheRun(name))
      out << " " << name << " dated " << g.mtime << ";";
  }
  for (const auto& [name, g] : got.entries)
    if (!want.entries.count(name)) out << " " << name << " " << Shown(g.bytes) << " added;";
  return out.str();
}

// The 19 files in place, whole and dated, as a completed install leaves them.
std::string ReleaseDifferences(const State& got, const State& clean) {
  State mine, theirs;
  mine.exists = theirs.exists = true;
  for (const std::string& name : ReleaseNames()) {
    if (got.entries.count(name)) mine.entries[name] = got.entries.at(name);
    theirs.entries[name] = clean.entries.at(name);
  }
  return Differences(mine, theirs);
}

// --- The runs ------------------------------------------------------------

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The runs start from several threads. A fork must not come while another
// thread holds a descriptor that the child would keep: a terminal just
// opened would keep that session's program from ending, a file open for
// writing could not be run ("text file busy").
std::mutex forkLock;

struct RunPlan {
  std::string root;    // holds start/, the target, the log and the stand-in
  std::string target;  // as typed
  long point = 0;      // 0: no fault
  Fault fault = Fault::kFail;
  bool shim = true;  // false: an ordinary run
};

// Long enough for a machine busy with other tests too.
constexpr int kScreenWaitMs = 20000;

// One run through the screens; returns the exit code, or -1 with `error`
// set when a screen did not come.
int RunInstaller(PtySession& session, const RunPlan& plan, std::string& error) {
  std::vector<std::pair<std::string, std::string>> env = {{"COMSPEC", plan.root + "/comspec"}};
  if (plan.shim) {
    env.push_back({"LD_PRELOAD", ShimPath("fault_shim")});
    env.push_back({"TWFAULT_LOG", plan.root + "/log"});
    if (plan.point > 0) {
      env.push_back({"TWFAULT_AT", std::to_string(plan.point)});
      env.push_back({"TWFAULT_ACTION", plan.fault == Fault::kKill ? "kill" : "fail"});
    }
  }
  const std::string start = plan.root + "/start";
  {
    std::lock_guard<std::mutex> hold(forkLock);
    if (!session.Start({.argv = {start + "/TW152OS2.EXE"},
                        .setEnv = env,
                        .unsetEnv = {"TWFAULT_OWNER"},
                        .workDir = start})) {
      error = "the installer did not start";
      return -1;
    }
  }
  // A run after another finds the directory it chose filled in.
  const std::pair<const char*, std::string> steps[] = {
      {"Quorvale Edition", " "},
      {"SOFTWARE LICENSE AGREEMENT", "agree\r"},
      {"DIRECTORY CONTAINING RELEASE", keys::kEsc},
      {"DIRECTORY TO INSTALL TARNWICK", ""},
  };
  for (const auto& [screen, keys] : steps) {
    if (!session.WaitForText(screen, kScreenWaitMs)) {
      error = std::string("no \"") + screen + "\" screen:\n" + session.ScreenDump();
      session.WaitExit(0);
      return -1;
    }
    session.Send(keys);
  }
  if (!session.ScreenContains(Upper(plan.target))) session.Send(plan.target);
  session.Send(keys::kF10);
  return session.WaitExit(kScreenWaitMs);
}

// A root with a start directory holding the installer, the stand-in
// command interpreter and, for an upgrade, the old installation. Returns
// the target.
std::string Prepare(const std::string& root, Mode mode) {
  std::lock_guard<std::mutex> hold(forkLock);
  fs::create_directories(root + "/start");
  fs::copy_file(TinyInstaller(), root + "/start/TW152OS2.EXE");
  WriteFile(root + "/comspec", kComspec);
  chmod((root + "/comspec").c_str(), 0755);
  const std::string target = root + (mode == Mode::kUpgrade ? "/TW" : "/NEW");
  if (mode == Mode::kUpgrade) MakeOldInstallation(target);
  return target;
}

// The lines of a shim log that are counted calls.
std::vector<std::string> Points(const std::string& log) {
  std::vector<std::string> points;
  std::istringstream in(ReadFile(log));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '-') points.push_back(line);
  return points;
}

enum Outcome { kAsItWas, kClean, kCompleted, kBroken, kOutcomes };
constexpr const char* kOutcomeNames[] = {"as it was", "clean", "completed by one more run",
                                         "broken"};

struct Param {
  Mode mode;
  Fault fault;
};

class FaultInjection : public TempDirTest, public ::testing::WithParamInterface<Param> {
 protected:
  // The state file names the root: seen from a root of its own, each
  // run's names are the same.
  State CaptureIn(const std::string& root, const std::string& dir) const {
    State state = Capture(dir);
    for (auto& [name, entry] : state.entries) {
      if (name != "TARNWIK.INS") continue;
      for (const std::string& path : {Upper(fs::canonical(root).string()), Upper(root)}) {
        for (size_t at; (at = entry.bytes.find(path)) != std::string::npos;)
          entry.bytes.replace(at, path.size(), "ROOT");
      }
    }
    return state;
  }

  struct Result {
    Outcome outcome = kBroken;
    std::string problems;  // empty when the point passed
  };

  // The run faulted at one point, what it left, and one more ordinary run
  // when that is neither the target before nor a clean install.
  Result TryPoint(PtySession& session, long point) const {
    const Param param = GetParam();
    RunPlan plan;
    plan.root = temp / ("p" + std::to_string(point));
    plan.target = Prepare(plan.root, param.mode);
    plan.point = point;
    plan.fault = param.fault;
    std::string error;
    const int code = RunInstaller(session, plan, error);
    const State after = CaptureIn(plan.root, plan.target);
    const std::vector<std::string> made = Points(plan.root + "/log");
    const std::string call = made.size() >= static_cast<size_t>(point)
                                 ? made[point - 1]
                                 : "(not reached; a clean run makes " + calls[point - 1] + ")";

    std::ostringstream problems;
    const std::string againstClean = Differences(after, clean);
    const bool asItWas = Differences(after, before).empty() ||
                         Differences(after, exported).empty() ||
                         (param.mode == Mode::kFresh && after.entries.empty());
    Result result;
    result.outcome = againstClean.empty() ? kClean : asItWas && code != 0 ? kAsItWas : kBroken;
    if (!error.empty()) problems << "\n  " << error;
    // A run that did not install the 19 files never says it did; tidying
    // up after them may fail without failing the run.
    if (code == 0 && !ReleaseDifferences(after, clean).empty())
      problems << "\n  exit code 0, and the release is not in place";
    if (param.fault == Fault::kKill && code != 128 + SIGKILL)
      problems << "\n  the run was not killed at the point";
    const std::string stateFile =
        CaptureIn(plan.root, plan.root + "/start").entries["TARNWIK.INS"].bytes;
    if (!stateFile.empty() && stateFile != startStateFile)
      problems << "\n  TARNWIK.INS in the start directory holds " << Shown(stateFile);

    std::string next;
    if (result.outcome == kBroken) {
      plan.point = 0;
      plan.shim = false;
      const int again = RunInstaller(session, plan, error);
      const State last = CaptureIn(plan.root, plan.target);
      const std::string left = Differences(last, clean);
      // After a run that completed but failed to tidy up, the next one is
      // a run over a complete install, as after a clean run.
      const bool tidied = code == 0 && Differences(last, cleanTwice).empty();
      if (again == 0 && (left.empty() || tidied)) {
        result.outcome = kCompleted;
      } else {
        next = "\n  the next run: exit code " + std::to_string(again) +
               "; against a clean run:" + left + "\n" + session.ScreenDump();
        problems << "\n  broken, and one more run does not complete it";
      }
    }
    if (!problems.str().empty()) {
      std::ostringstream out;
      out << "point " << point << " of " << calls.size() << ", "
          << (param.fault == Fault::kKill ? "killed" : "failed") << ": " << call << "\n  exit code "
          << code << "; against a clean run:" << againstClean
          << "\n  against the target before:" << Differences(after, before) << problems.str()
          << next;
      result.problems = out.str();
    }
    fs::remove_all(plan.root);
    return result;
  }

  State before, exported, clean, cleanTwice;
  std::string startStateFile;
  std::vector<std::string> calls;
};

// Runs at the same time: each spends most of its time waiting for the
// screens, little on the processor.
constexpr int kWorkers = 8;

TEST_P(FaultInjection, EveryCallFailedOrKilled) {
  const Param param = GetParam();
  const bool upgrade = param.mode == Mode::kUpgrade;

  // The clean run: its result, and the calls it makes.
  RunPlan plan;
  plan.root = temp / "clean";
  plan.target = Prepare(plan.root, param.mode);
  before = CaptureIn(plan.root, plan.target);
  {
    PtySession session;
    std::string error;
    ASSERT_EQ(RunInstaller(session, plan, error), 0) << error << session.ScreenDump();
  }
  clean = CaptureIn(plan.root, plan.target);
  startStateFile = CaptureIn(plan.root, plan.root + "/start").entries["TARNWIK.INS"].bytes;
  calls = Points(plan.root + "/log");
  ASSERT_GT(calls.size(), 19u);
  {
    PtySession session;
    std::string error;
    plan.shim = false;
    ASSERT_EQ(RunInstaller(session, plan, error), 0) << error << session.ScreenDump();
  }
  cleanTwice = CaptureIn(plan.root, plan.target);
  // The old installation as the export and archive commands leave it: they
  // run before anything is installed.
  exported = before;
  if (upgrade) {
    for (const char* name : {"TARNWIK.AUT", "OLD-CFG.ZIP"})
      exported.entries[name] = clean.entries.at(name);
  }

  std::vector<Result> results(calls.size() + 1);
  std::atomic<long> next{1};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      PtySession session;
      for (long point; (point = next++) <= static_cast<long>(calls.size());)
        results[point] = TryPoint(session, point);
    });
  }
  for (std::thread& worker : workers) worker.join();

  int counts[kOutcomes] = {};
  for (long point = 1; point <= static_cast<long>(calls.size()); ++point) {
    ++counts[results[point].outcome];
    if (!results[point].problems.empty()) ADD_FAILURE() << results[point].problems;
  }
  std::cout << (upgrade ? "upgrade" : "fresh install") << ", "
            << (param.fault == Fault::kKill ? "killed" : "failed") << " at each of " << calls.size()
            << " calls:";
  for (int o = 0; o < kOutcomes; ++o)
    std::cout << " " << counts[o] << " " << kOutcomeNames[o] << ";";
  std::cout << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    , FaultInjection,
    ::testing::Values(Param{Mode::kUpgrade, Fault::kFail}, Param{Mode::kUpgrade, Fault::kKill},
                      Param{Mode::kFresh, Fault::kFail}, Param{Mode::kFresh, Fault::kKill}),
    [](const ::testing::TestParamInfo<Param>& info) {
      return std::string(info.param.mode == Mode::kUpgrade ? "Upgrade" : "Fresh") +
             (info.param.fault == Fault::kKill ? "Killed" : "Failed");
    });

// --- What a power cut could undo ------------------------------------------

// A line of the shim's log, with what the checks below need of it.
struct LoggedCall {
  std::string call;  // open, fsync, renameat2, ...; "complete" for the closing line
  std::string name;  // the last name of the call: what it creates, renames to or removes
  std::string ino;   // the inode it acts on or gives the name to
  bool onDir = false;
  std::string dir;  // the path of a directory descriptor
  std::string line;
};

std::vector<LoggedCall> ReadLog(const std::string& log) {
  std::vector<LoggedCall> calls;
  std::istringstream in(ReadFile(log));
  for (std::string line; std::getline(in, line);) {
    LoggedCall c;
    c.line = line;
    std::istringstream words(line);
    std::string number;
    words >> number >> c.call;
    if (line.ends_with("says complete")) c.call = "complete";
    // The arguments end where the result or the inode of a new name begins.
    std::string args = line.substr(std::min(line.size(), number.size() + c.call.size() + 2));
    for (const char* end : {" = ", " !", " -> "}) args = args.substr(0, args.find(end));
    if (const size_t at = args.find(" ino="); at != std::string::npos && args[0] != 'f')
      args = args.substr(0, at);
    for (const char* tail : {" unnamed", " count=", " flags=", " mode="})
      args = args.substr(0, args.find(tail));
    c.name = args.substr(args.find_last_of(" /:") + 1);
    const size_t fd =
        line.find("fd=", line.find(" -> ") == std::string::npos ? 0 : line.find(" -> "));
    std::istringstream described(fd == std::string::npos ? "" : line.substr(fd));
    std::string fdWord, type, ino;
    if (described >> fdWord >> type >> ino && ino.starts_with("ino=")) {
      c.ino = ino.substr(4);
      c.onDir = type == "dir";
      described >> c.dir;
    }
    if (const size_t at = line.rfind(" ino="); c.ino.empty() && at != std::string::npos)
      c.ino = line.substr(at + 5, line.find(' ', at + 5) - at - 5);
    calls.push_back(c);
  }
  return calls;
}

bool IsFlush(const LoggedCall& c) {
  return c.call == "fsync" || c.call == "fdatasync";
}

bool Renames(const LoggedCall& c) {
  return c.call.starts_with("rename");
}

class CommitOrder : public TempDirTest, public ::testing::WithParamInterface<Mode> {};

// From the calls of a clean run: every new file is on disk before the
// intent record is, the record before anything of the old installation
// changes, and the directory after the last rename and again after the
// record goes, before the run says it is complete.
TEST_P(CommitOrder, EachStepIsOnDiskBeforeTheNext) {
  RunPlan plan;
  plan.root = temp / "run";
  plan.target = Prepare(plan.root, GetParam());
  PtySession session;
  std::string error;
  ASSERT_EQ(RunInstaller(session, plan, error), 0) << error << session.ScreenDump();
  const std::vector<LoggedCall> calls = ReadLog(plan.root + "/log");
  const std::string target = fs::canonical(plan.target).string();
  const std::set<std::string> release(ReleaseNames().begin(), ReleaseNames().end());
  std::ostringstream shown;
  for (const LoggedCall& c : calls) shown << c.line << "\n";
  SCOPED_TRACE("the calls of the run:\n" + shown.str());

  auto first = [&](size_t from, auto match) {
    for (size_t i = from; i < calls.size(); ++i)
      if (match(calls[i])) return i;
    return calls.size();
  };
  auto flushesDir = [&](const LoggedCall& c) { return IsFlush(c) && c.onDir && c.dir == target; };
  const size_t record = first(0, [](const LoggedCall& c) {
    return c.name == ".tw-commit" &&
           (Renames(c) || c.call.starts_with("link") || c.call.starts_with("open"));
  });
  ASSERT_LT(record, calls.size()) << "no intent record";
  const size_t firstChange = first(record, [&](const LoggedCall& c) {
    return (Renames(c) && release.count(c.name)) ||
           (c.call.starts_with("unlink") && c.name == "TW.EXE");
  });
  size_t lastRename = 0;
  std::set<std::string> staged;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (Renames(calls[i]) && release.count(calls[i].name)) {
      lastRename = i;
      staged.insert(calls[i].ino);
    }
  }
  EXPECT_EQ(staged.size(), release.size()) << "the release files each by one rename";
  for (const std::string& ino : staged) {
    EXPECT_LT(first(0, [&](const LoggedCall& c) { return IsFlush(c) && c.ino == ino; }), record)
        << "inode " << ino << " is not flushed before the record";
  }
  EXPECT_LT(first(0, [&](const LoggedCall& c) { return IsFlush(c) && c.ino == calls[record].ino; }),
            firstChange)
      << "the record itself is not flushed before the commit";
  EXPECT_LT(first(record, flushesDir), firstChange)
      << "the directory is not flushed between the record and the commit";
  const size_t removal = first(lastRename, [](const LoggedCall& c) {
    return c.call.starts_with("unlink") && c.name == ".tw-commit";
  });
  ASSERT_LT(removal, calls.size()) << "the record stays";
  EXPECT_LT(first(lastRename, flushesDir), removal)
      << "the directory is not flushed between the last rename and the record's removal";
  const size_t afterRemoval = first(removal, flushesDir);
  EXPECT_LT(afterRemoval, calls.size()) << "the directory is not flushed after the record goes";
  if (GetParam() == Mode::kUpgrade) {
    EXPECT_LT(afterRemoval, first(0, [](const LoggedCall& c) { return c.call == "complete"; }))
        << "complete before the last flush";
  }
}

INSTANTIATE_TEST_SUITE_P(, CommitOrder, ::testing::Values(Mode::kUpgrade, Mode::kFresh),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::kUpgrade ? "Upgrade" : "Fresh";
                         });

}  // namespace
}  // namespace twtest
