#include "fault_runs.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <tuple>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {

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

namespace {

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

// The files each run makes anew: their dates are the run's own.
bool DatedByTheRun(const std::string& name) {
  return name == "TARNWIK.AUT" || name == "OLD-CFG.ZIP" || name == "TARNWIK.INS";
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

// Long enough for a machine busy with other tests too.
constexpr int kScreenWaitMs = 20000;

}  // namespace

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

State CaptureIn(const std::string& root, const std::string& dir) {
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

std::string Shown(const std::string& bytes) {
  std::string out;
  for (char c : bytes.substr(0, 24))
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return "\"" + out + (bytes.size() > 24 ? "...\"" : "\"");
}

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

int RunInstaller(PtySession& session, const RunPlan& plan, std::string& error) {
  const std::string start = plan.root + "/start";
  std::vector<std::string> argv = {start + "/TW152OS2.EXE"};
  std::vector<std::pair<std::string, std::string>> env = {{"COMSPEC", plan.root + "/comspec"}};
  if (plan.traced) {
    argv.insert(argv.begin(), BinPath("twtrace"));
    env.push_back({"TWFAULT_LOG", plan.root + "/log"});
    // Every call from the key that starts the install on is a point.
    env.push_back({"TWFAULT_FROM", keys::kF10});
    if (!plan.only.empty()) env.push_back({"TWFAULT_ONLY", plan.only});
    if (plan.point > 0) {
      env.push_back({"TWFAULT_AT", std::to_string(plan.point)});
      env.push_back({"TWFAULT_ACTION", plan.fault == Fault::kKill ? "kill" : "fail"});
    }
    if (!plan.journal.empty()) env.push_back({"TWFAULT_JOURNAL", plan.journal});
  }
  if (!session.Start({.argv = argv, .setEnv = env, .workDir = start})) {
    error = "the installer did not start";
    return -1;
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

// The runs start from several threads, and these files are run.
std::string Prepare(const std::string& root, Mode mode) {
  const std::string& installer = TinyInstaller();  // the first call runs twpack
  std::lock_guard<std::mutex> hold(ForkLock());
  fs::create_directories(root + "/start");
  fs::copy_file(installer, root + "/start/TW152OS2.EXE");
  WriteFile(root + "/comspec", kComspec);
  chmod((root + "/comspec").c_str(), 0755);
  const std::string target = root + (mode == Mode::kUpgrade ? "/TW" : "/NEW");
  if (mode == Mode::kUpgrade) MakeOldInstallation(target);
  return target;
}

std::vector<std::string> Points(const std::string& log) {
  std::vector<std::string> points;
  std::istringstream in(ReadFile(log));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '-') points.push_back(line);
  return points;
}

std::string CallOf(const std::string& point) {
  std::istringstream words(point);
  std::string number, kind, call;
  words >> number >> kind >> call;
  return call;
}

bool Changes(const std::string& point) {
  std::istringstream words(point);
  std::string number, kind;
  words >> number >> kind;
  return kind == "change";
}

const char* const kOutcomeNames[kOutcomes] = {"as it was", "clean", "completed by one more run",
                                              "broken"};

bool MakeReference(const RunPlan& plan, Reference& ref, std::string& error) {
  ref.before = CaptureIn(plan.root, plan.target);
  {
    PtySession session;
    const int code = RunInstaller(session, plan, error);
    if (code != 0) {
      error += "the clean run: exit code " + std::to_string(code) + "\n" + session.ScreenDump();
      return false;
    }
  }
  ref.clean = CaptureIn(plan.root, plan.target);
  ref.startStateFile = CaptureIn(plan.root, plan.root + "/start").entries["TARNWIK.INS"].bytes;
  {
    PtySession session;
    RunPlan again = plan;
    again.traced = false;
    const int code = RunInstaller(session, again, error);
    if (code != 0) {
      error +=
          "the second clean run: exit code " + std::to_string(code) + "\n" + session.ScreenDump();
      return false;
    }
  }
  ref.cleanTwice = CaptureIn(plan.root, plan.target);
  // The old installation as the export and archive commands leave it: they
  // run before anything is installed.
  ref.exported = ref.before;
  if (ref.mode == Mode::kUpgrade) {
    for (const char* name : {"TARNWIK.AUT", "OLD-CFG.ZIP"})
      ref.exported.entries[name] = ref.clean.entries.at(name);
  }
  return true;
}

namespace {

// A target and start directory as the next run finds them: the dates the
// judgement ignores left out, and the installer by its size.
std::string StateKey(const State& target, const State& start) {
  std::ostringstream key;
  for (const State* state : {&target, &start}) {
    key << (state->exists ? "[dir]\n" : "[none]\n");
    for (const auto& [name, e] : state->entries) {
      key << name << " " << e.mode << " " << (DatedByTheRun(name) ? 0 : e.mtime) << " "
          << (name == "TW152OS2.EXE" ? std::to_string(e.bytes.size()) : e.bytes) << "\n";
    }
  }
  return key.str();
}

}  // namespace

Verdict Judge(PtySession& session, RunPlan plan, const Reference& ref, int code, bool mustBeClean,
              NextRuns* nextRuns) {
  const State after = CaptureIn(plan.root, plan.target);
  std::ostringstream problems;
  const bool asItWas = Differences(after, ref.before).empty() ||
                       Differences(after, ref.exported).empty() ||
                       (ref.mode == Mode::kFresh && after.entries.empty());
  Verdict verdict;
  verdict.outcome = Differences(after, ref.clean).empty() ? kClean
                    : asItWas && code != 0                ? kAsItWas
                                                          : kBroken;
  // A run that did not install the 19 files never says it did; tidying
  // up after them may fail without failing the run.
  if (code == 0 && !ReleaseDifferences(after, ref.clean).empty())
    problems << "\n  exit code 0, and the release is not in place";
  const std::string stateFile =
      CaptureIn(plan.root, plan.root + "/start").entries["TARNWIK.INS"].bytes;
  if (!stateFile.empty() && stateFile != ref.startStateFile)
    problems << "\n  TARNWIK.INS in the start directory holds " << Shown(stateFile);
  if (mustBeClean && verdict.outcome != kClean) {
    problems << "\n  the run had said it was complete, and the target is not as a clean run "
                "leaves it";
  } else if (verdict.outcome == kBroken) {
    plan.point = 0;
    plan.traced = false;
    std::string error;
    const std::string key = StateKey(after, CaptureIn(plan.root, plan.root + "/start"));
    int again = 0;
    State last;
    bool known = false;
    if (nextRuns) {
      std::lock_guard<std::mutex> hold(nextRuns->lock);
      if (auto seen = nextRuns->seen.find(key); seen != nextRuns->seen.end()) {
        std::tie(again, last) = seen->second;
        known = true;
        error = "(as from the same state before)\n";
      }
    }
    if (!known) {
      again = RunInstaller(session, plan, error);
      last = CaptureIn(plan.root, plan.target);
      if (nextRuns && error.empty()) {
        std::lock_guard<std::mutex> hold(nextRuns->lock);
        nextRuns->seen.emplace(key, std::make_pair(again, last));
      }
    }
    const std::string left = Differences(last, ref.clean);
    // After a run that completed but failed to tidy up, the next one is
    // a run over a complete install, as after a clean run.
    const bool tidied = code == 0 && Differences(last, ref.cleanTwice).empty();
    if (again == 0 && (left.empty() || tidied)) {
      verdict.outcome = kCompleted;
    } else {
      verdict.next = "\n  the next run: exit code " + std::to_string(again) +
                     "; against a clean run:" + left + "\n" + error + session.ScreenDump();
      problems << "\n  broken, and one more run does not complete it";
    }
  }
  verdict.problems = problems.str();
  return verdict;
}

}  // namespace twtest
