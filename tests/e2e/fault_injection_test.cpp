// Every call from F10 on by which the installer changes a file, failed in
// turn (a full disk on writes, an I/O error on the rest) and killed at in
// turn, on an upgrade and on a fresh install of a release of tiny files.
// After each, the target must be as it was, as a clean run leaves it, or
// brought to exactly the clean result by one more ordinary run; and a run
// that did not finish the install never says it did.
//
// The faults come from the tracer (tests/tracer), which counts the
// installer's own calls alone: the stand-ins for the old product's export
// and archive commands, run through COMSPEC, are not counted.
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_runs.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

struct Param {
  Mode mode;
  Fault fault;
};

class FaultInjection : public TempDirTest, public ::testing::WithParamInterface<Param> {
 protected:
  // The run faulted at one point, what it left, and one more ordinary run
  // when that is neither the target before nor a clean install.
  Verdict TryPoint(PtySession& session, long point) const {
    const Param param = GetParam();
    RunPlan plan;
    plan.root = temp / ("p" + std::to_string(point));
    plan.target = Prepare(plan.root, param.mode);
    // Numbered among the calls of its name alone, the run stops at those
    // alone: the same call, far cheaper to reach.
    plan.only = CallOf(calls[point - 1]);
    for (long p = 0; p < point; ++p) plan.point += CallOf(calls[p]) == plan.only;
    plan.fault = param.fault;
    std::string error;
    const int code = RunInstaller(session, plan, error);
    // A faulted run logs the point alone, once it gets there.
    const std::vector<std::string> made = Points(plan.root + "/log");
    const std::string call =
        !made.empty() ? made.back() : "(not reached; a clean run makes " + calls[point - 1] + ")";
    const State after = CaptureIn(plan.root, plan.target);
    Verdict verdict = Judge(session, plan, ref, code, false, &nextRuns);
    std::string problems = verdict.problems;
    if (!error.empty()) problems = "\n  " + error + problems;
    if (param.fault == Fault::kKill && code != 128 + SIGKILL)
      problems += "\n  the run was not killed at the point";
    if (!problems.empty()) {
      std::ostringstream out;
      out << "point " << point << " of " << calls.size() << " (" << plan.only << " " << plan.point
          << "), " << (param.fault == Fault::kKill ? "killed" : "failed") << ": " << call
          << "\n  exit code " << code << "; against a clean run:" << Differences(after, ref.clean)
          << "\n  against the target before:" << Differences(after, ref.before) << problems
          << verdict.next;
      verdict.problems = out.str();
    }
    fs::remove_all(plan.root);
    return verdict;
  }

  Reference ref;
  std::vector<std::string> calls;
  mutable NextRuns nextRuns;
};

// Runs at the same time: each spends most of its time waiting for the
// screens, little on the processor.
constexpr int kWorkers = 8;

TEST_P(FaultInjection, EveryCallFailedOrKilled) {
  SKIP_UNLESS_TRACING();
  const Param param = GetParam();
  const bool upgrade = param.mode == Mode::kUpgrade;

  // The clean run: its result, and the calls it makes.
  RunPlan plan;
  plan.root = temp / "clean";
  plan.target = Prepare(plan.root, param.mode);
  ref.mode = param.mode;
  std::string error;
  ASSERT_TRUE(MakeReference(plan, ref, error)) << error;
  calls = Points(plan.root + "/log");
  ASSERT_GT(calls.size(), 19u);
  // The calls that change a file.
  std::vector<long> tried;
  for (long point = 1; point <= static_cast<long>(calls.size()); ++point)
    if (Changes(calls[point - 1])) tried.push_back(point);

  std::vector<Verdict> results(tried.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      PtySession session;
      for (size_t i; (i = next++) < tried.size();) results[i] = TryPoint(session, tried[i]);
    });
  }
  for (std::thread& worker : workers) worker.join();

  int counts[kOutcomes] = {};
  for (const Verdict& result : results) {
    ++counts[result.outcome];
    if (!result.problems.empty()) ADD_FAILURE() << result.problems;
  }
  std::cout << (upgrade ? "upgrade" : "fresh install") << ", "
            << (param.fault == Fault::kKill ? "killed" : "failed") << " at each of " << tried.size()
            << " calls that change a file (of " << calls.size() << " points):";
  for (int o = 0; o < kOutcomes; ++o)
    std::cout << " " << counts[o] << " " << kOutcomeNames[o] << ";";
  std::cout << " " << nextRuns.seen.size() << " states run again" << std::endl;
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

// A line of the tracer's log, with what the checks below need of it.
struct LoggedCall {
  std::string call;    // openat, fsync, renameat2, ...; "complete" for the closing line
  bool reads = false;  // a call that changes nothing
  std::string name;    // the last name of the call: what it creates, renames to or removes
  std::string ino;     // the inode it acts on or gives the name to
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
    if (line.starts_with("-")) {  // a note
      c.call = line.ends_with("says complete") ? "complete" : "-";
      calls.push_back(c);
      continue;
    }
    std::istringstream words(line);
    std::string number, kind;
    words >> number >> kind >> c.call;
    c.reads = kind == "read";
    // The arguments end where the result or the inode of a new name begins.
    std::string args =
        line.substr(std::min(line.size(), number.size() + kind.size() + c.call.size() + 3));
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
  SKIP_UNLESS_TRACING();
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
    return c.name == ".tw-commit" && !c.reads &&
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
