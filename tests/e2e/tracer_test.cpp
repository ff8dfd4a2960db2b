// The tracer the fault-injection, power-cut and free-space tests run
// programs under (tests/tracer): the calls it numbers, in a dynamic and in a
// static image alike; the fault each point gets; the journal, the free space
// it fakes; and, to whoever started it, the same ending and the same
// terminal as the program untraced.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

// The probe's calls after it reads "go", as the log numbers them: kind and
// name (tests/tracer/probe/call_probe.cpp).
const char* const kProbeCalls[] = {
    "change mkdirat",  "change openat", "change write",    "change fsync",
    "change renameat", "read openat",   "read getdents64", "read newfstatat",
    "read openat",     "read read",     "read statfs",     "change unlinkat",
};
constexpr long kProbePoints = sizeof kProbeCalls / sizeof kProbeCalls[0];

class Tracer : public TempDirTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { SKIP_UNLESS_TRACING(); }

  // The probe (GetParam(): its dynamic or its static image) under the
  // tracer, on a fresh directory, with the log kept.
  RunResult Probe(std::vector<std::pair<std::string, std::string>> env, bool child = false) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::remove(log);
    env.push_back({"TWFAULT_LOG", log});
    env.push_back({"TWFAULT_FROM", "go"});
    std::vector<std::string> argv = {BinPath("twtrace"), BinPath(GetParam()), dir};
    if (child) argv.push_back("child");
    return RunProgram({.argv = argv, .setEnv = env, .input = "go\n"});
  }

  // The log's fault points, each as "KIND CALL".
  std::vector<std::string> Points() const {
    std::vector<std::string> points;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("-")) continue;
      std::istringstream words(line);
      std::string number, kind, call;
      words >> number >> kind >> call;
      points.push_back(kind + " " + call);
    }
    return points;
  }

  // The probe's report of its calls, "CALL RESULT" a line, without "free".
  static std::vector<std::string> Reported(const RunResult& r) {
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (!line.starts_with("free ")) lines.push_back(line);
    return lines;
  }

  const std::string dir = temp / "dir";
  const std::string log = temp / "log";
};

// Reads of the standard input before "go" and the writes of the report to
// a pipe are not points; the dynamic loader's calls come before "go".
TEST_P(Tracer, NumbersTheProgramsCallsFromTheKeysOn) {
  const RunResult r = Probe({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Points(), std::vector<std::string>(std::begin(kProbeCalls), std::end(kProbeCalls)));
  EXPECT_EQ(Reported(r).size(), static_cast<size_t>(kProbePoints)) << r.out;
}

// Failed at each point in turn, the call is not made and returns the error:
// ENOSPC for the write, EIO for the rest; the log has that point alone.
TEST_P(Tracer, FailsTheChosenCallAlone) {
  for (long point = 1; point <= kProbePoints; ++point) {
    SCOPED_TRACE("point " + std::to_string(point));
    const RunResult r = Probe({{"TWFAULT_AT", std::to_string(point)}, {"TWFAULT_ACTION", "fail"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string call = std::string(kProbeCalls[point - 1])
                                 .substr(std::string(kProbeCalls[point - 1]).find(' ') + 1);
    const std::string error = call == "write" ? "ENOSPC" : "EIO";
    const std::vector<std::string> reported = Reported(r);
    ASSERT_EQ(reported.size(), static_cast<size_t>(kProbePoints)) << r.out;
    EXPECT_EQ(reported[point - 1], call + " " + error);
    EXPECT_EQ(reported[0], point == 1 ? "mkdirat EIO" : "mkdirat 0");
    EXPECT_EQ(fs::exists(dir + "/d"), point != 1) << "a failed call is not made";
    const std::string logged = ReadFile(log);
    EXPECT_NE(logged.find(std::to_string(point) + " " + kProbeCalls[point - 1]), std::string::npos)
        << logged;
    EXPECT_NE(logged.find(" !" + error), std::string::npos) << logged;
    EXPECT_EQ(Points().size(), 1u) << logged;
  }
}

// Killed at each point, the program ends by SIGKILL before the call, and
// the tracer ends as it did.
TEST_P(Tracer, KillsBeforeTheChosenCall) {
  for (long point : {1L, 4L, 7L, kProbePoints}) {
    SCOPED_TRACE("point " + std::to_string(point));
    const RunResult r = Probe({{"TWFAULT_AT", std::to_string(point)}, {"TWFAULT_ACTION", "kill"}});
    EXPECT_EQ(r.exitCode, 128 + SIGKILL);
    EXPECT_EQ(Reported(r).size(), static_cast<size_t>(point - 1)) << r.out;
    EXPECT_EQ(fs::exists(dir + "/d"), point != 1);
    EXPECT_NE(ReadFile(log).find(" !KILL"), std::string::npos);
  }
}

// A child's changes are journaled, marked "c"; it is neither counted nor
// faulted: the same points come after it, and a kill at the point after it
// leaves its file.
TEST_P(Tracer, JournalsAChildWithoutCountingIt) {
  const std::string journal = temp / "journal";
  fs::create_directories(journal);
  const RunResult r = Probe({{"TWFAULT_JOURNAL", journal}}, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Points(), std::vector<std::string>(std::begin(kProbeCalls), std::end(kProbeCalls)));
  struct stat d, g;
  ASSERT_EQ(stat((dir + "/d").c_str(), &d), 0);
  ASSERT_EQ(stat((dir + "/child").c_str(), &g), 0);
  const std::string real = fs::canonical(dir).string();
  const std::string lines = ReadFile(journal + "/journal");
  std::istringstream in(lines);
  std::vector<std::string> kinds;
  std::string copy;  // the flushed bytes, copied aside at the flush
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string number, kind;
    words >> number >> kind;
    kinds.push_back(number + " " + kind);
    if (number + " " + kind == "4 fsync") copy = line.substr(line.rfind(' ') + 1);
  }
  const std::vector<std::string> want = {"1 mkdir", "2 create", "4 fsync",  "c create",
                                         "c fsync", "5 rename", "12 unlink"};
  EXPECT_EQ(kinds, want) << lines;
  EXPECT_NE(lines.find("1 mkdir " + std::to_string(d.st_ino) + " " + real + " d\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("c create " + std::to_string(g.st_ino) + " 0600 " + real + " child\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("12 unlink " + real + " g\n"), std::string::npos) << lines;
  EXPECT_EQ(ReadFile(journal + "/" + copy), "bytes");
}

// The free space statfs reports, as the test gives it: everywhere, under a
// directory only, or once a file exists.
TEST_P(Tracer, GivesTheFreeSpaceATestNames) {
  const struct {
    const char* name;
    bool under;     // TWTEST_FREE_UNDER: the probe's directory, or another one
    bool ifExists;  // TWTEST_FREE_IF_EXISTS names a file that exists
    bool faked;
  } rows[] = {
      {"everywhere", true, true, true},
      {"under another directory", false, true, false},
      {"before the named file exists", true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directories(temp / "other");
    const std::string exists = row.ifExists ? log : std::string(temp / "missing");
    const RunResult r = Probe({{"TWTEST_FREE_BYTES", "12345"},
                               {"TWTEST_FREE_UNDER", row.under ? dir : temp / "other"},
                               {"TWTEST_FREE_IF_EXISTS", exists}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("free 12345\n") != std::string::npos, row.faked) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(, Tracer, ::testing::Values("call_probe_dynamic", "call_probe_static"),
                         [](const auto& info) {
                           return std::string(info.param).ends_with("static") ? "Static"
                                                                              : "Dynamic";
                         });

// The tracer ends as the program did: its exit code, or the signal that
// killed it (128 + the signal to whoever waits for it).
TEST(TracerEnding, AsTheProgramEnded) {
  SKIP_UNLESS_TRACING();
  const struct {
    const char* script;
    int code;
  } rows[] = {
      {"exit 3", 3},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -SEGV $$", 128 + SIGSEGV},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.script);
    EXPECT_EQ(RunProgram({.argv = {BinPath("twtrace"), "/bin/sh", "-c", row.script}}).exitCode,
              row.code);
  }
  const RunResult missing = RunProgram({.argv = {BinPath("twtrace"), "/nonexistent/program"}});
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_NE(missing.err.find("cannot run /nonexistent/program"), std::string::npos) << missing.err;
}

// On a terminal the tracer stands aside: the keys' signals reach the
// installer as they would untraced, and a stop under a shell with job control
// stops the job and fg resumes it.
class TracedInstaller : public InstallerTest {
 protected:
  void SetUp() override {
    SKIP_UNLESS_TRACING();
    InstallerTest::SetUp();
  }
  std::vector<std::string> Traced() const { return {BinPath("twtrace"), start + "/TW152OS2.EXE"}; }
};

TEST_F(TracedInstaller, CtrlCEndsTheRunWith200AndTheTerminalRestored) {
  LaunchWith({.argv = Traced()});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  // The harness sees the installer, not the tracer, wait for a key.
  ASSERT_TRUE(session.WaitForKeyWait()) << session.ScreenDump();
  session.Send("\x03");
  EXPECT_EQ(session.WaitExit(), 200);
  EXPECT_TRUE(session.ModesAsFound());
  EXPECT_TRUE(session.CursorVisible());
}

TEST_F(TracedInstaller, CtrlZStopsTheJobAndFgResumesIt) {
  const std::string script =
      "set -m; \"$0\" \"$1\"; echo \"stopped:$?\"; read -r line; fg; echo \"ended:$?\"";
  const std::vector<std::string> traced = Traced();
  LaunchWith({.argv = {"bash", "-c", script, traced[0], traced[1]}});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send("\x1A");
  ASSERT_TRUE(session.WaitForText("stopped:148")) << session.ScreenDump();
  EXPECT_TRUE(session.CursorVisible());
  session.Send("\r");
  ASSERT_TRUE(session.WaitForTextGone("stopped:148")) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send(" ");
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send(keys::kEsc);
  ASSERT_TRUE(session.WaitForText("ended:0")) << session.ScreenDump();
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST_F(TracedInstaller, AResizedTerminalRedraws) {
  LaunchWith({.argv = Traced()});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Resize(20, 60);
  ASSERT_TRUE(session.WaitForText("needs 80x25")) << session.ScreenDump();
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForTextGone("needs 80x25")) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send(" ");
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
}

}  // namespace
}  // namespace twtest
