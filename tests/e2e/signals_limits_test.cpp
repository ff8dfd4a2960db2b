// What the installer's parent set up for it: signals it ignores, and a limit
// on the size of the files it writes. The run keeps what the parent meant,
// and hands it on to the programs it starts.
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "harness/test_names.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

// The ignored signals of a process, as /proc shows them: one bit each.
uint64_t MaskOf(const std::vector<int>& signals) {
  uint64_t mask = 0;
  for (int sig : signals) mask |= uint64_t{1} << (sig - 1);
  return mask;
}

struct IgnoredByParent {
  const char* name;
  const char* trap;  // the signals as the shell's trap names them
  std::vector<int> signals;
};
void PrintTo(const IgnoredByParent& p, std::ostream* os) {
  *os << p.name;
}

class InheritedIgnore : public InstallerTest,
                        public ::testing::WithParamInterface<IgnoredByParent> {};

// Started the way nohup or a shell's background job starts it, the installer
// outlives the signals its parent ignored and completes an upgrade; the
// command interpreter it starts finds them ignored too, and nothing else.
TEST_P(InheritedIgnore, RunOutlivesTheSignalsAndPassesThemOn) {
  const IgnoredByParent& p = GetParam();
  const std::string target = temp / "tw";
  const std::string log = temp / "ignored.log";
  fs::create_directories(target);
  WriteFile(target + "/TW.EXE", "old");
  const std::string comspec = temp / "comspec.sh";
  WriteFile(comspec, "#!/bin/sh\nsed -n 's/^SigIgn:\\t*//p' /proc/$$/status >> '" + log + "'\n");
  fs::permissions(comspec, fs::perms::owner_all);

  const std::string trap = *p.trap ? std::string("trap '' ") + p.trap + "; " : "";
  LaunchWith(
      {.argv = {"/bin/sh", "-c", trap + "exec ./TW152OS2.EXE"}, .setEnv = {{"COMSPEC", comspec}}});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  for (int sig : p.signals) ASSERT_EQ(kill(session.Pid(), sig), 0);
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  ExpectInstalled(target);
  EXPECT_TRUE(session.ModesAsFound());

  std::ifstream in(log);
  std::string line;
  int children = 0;
  // The standard signals only: those above are the C library's, which no
  // program sets through it.
  constexpr uint64_t kStandard = (uint64_t{1} << 31) - 1;
  for (; std::getline(in, line); ++children)
    EXPECT_EQ(std::stoull(line, nullptr, 16) & kStandard, MaskOf(p.signals))
        << "child " << children;
  EXPECT_EQ(children, 2) << "the export and the archive command";
}

// Filled in here, where the signal numbers are known.
std::vector<IgnoredByParent> Rows() {
  return {
      {"Nothing", "", {}},
      {"HangupUnderNohup", "HUP", {SIGHUP}},
      {"InterruptAndQuitInABackgroundJob", "INT QUIT", {SIGINT, SIGQUIT}},
  };
}

INSTANTIATE_TEST_SUITE_P(Parents, InheritedIgnore, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// A write the file-size limit refuses is a failed write like any other: the
// message, exit code 200, the terminal restored and the old installation
// untouched, never an end through SIGXFSZ.
TEST_F(InstallerTest, FileSizeLimitFailsTheWriteAndChangesNothing) {
  const std::string target = temp / "tw";
  fs::create_directories(target);
  WriteFile(target + "/TW.EXE", "old");
  WriteFile(target + "/TWHELP.TXT", "old help");
  const auto before = Snapshot(target);
  ASSERT_GT(fs::file_size(Release().releaseDir + "/TW.EXE"), 65536u);

  LaunchWith({.argv = {"prlimit", "--fsize=65536", "./TW152OS2.EXE"},
              .setEnv = {{"COMSPEC", temp / "no-such-shell"}}});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("Unable to write TW.EXE")) << session.ScreenDump();
  EXPECT_EQ(Snapshot(target), before) << "dates included, and no staging file left";
  EXPECT_TRUE(session.ModesAsFound());
  EXPECT_TRUE(session.CursorVisible());
}

}  // namespace
}  // namespace twtest

namespace twtest {
namespace {

// A run that a signal stops says so once the terminal is the shell's again,
// and says what it left: the target as it was, or, while the commit's record
// stands in the target, a target the next run into it completes.
struct Stop {
  const char* name;
  bool duringExport;  // else Ctrl-C on the title screen
  bool recordStands;  // the record is in the target when the signal comes
  const char* line;
};
void PrintTo(const Stop& s, std::ostream* os) {
  *os << s.name;
}

const char kAsItWas[] = "Tarnwick installation stopped; the install directory is as it was.";
const char kToFinish[] =
    "Tarnwick installation stopped; run it again into the same directory to finish.";

const Stop kStops[] = {
    {"Ctrl-C on the title screen", false, false, kAsItWas},
    {"SIGTERM during the export, before the record", true, false, kAsItWas},
    {"SIGTERM while the record stands", true, true, kToFinish},
};

class StoppedRun : public InstallerTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(StoppedRun, SaysWhatTheStopLeft) {
  const Stop& stop = GetParam();
  const std::string target = temp / "tw";
  const std::string pidFile = temp / "pid";
  if (stop.duringExport) {
    // An old installation whose export command sends the signal, as a user
    // would while it runs: the installer waits for it.
    fs::create_directory(target);
    WriteFile(target + "/TW.EXE", "old");
    WriteFile(target + "/TW",
              std::string("#!/bin/sh\n") +
                  (stop.recordStands ? "printf '1.52 upgrade\\n' > .tw-commit\n" : "") +
                  "kill -TERM \"$(cat '" + pidFile + "')\"\n");
    chmod((target + "/TW").c_str(), 0755);
  }
  Launch({}, {"COMSPEC"});
  ASSERT_TRUE(WriteFile(pidFile, std::to_string(session.Pid())));
  if (stop.duringExport) {
    RunTo(target);
  } else {
    ASSERT_TRUE(session.WaitForText("Press any key")) << session.ScreenDump();
    session.Send("\x03");  // the terminal's intr key
  }
  EXPECT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  const std::string output = session.RawOutput();
  const size_t at = output.rfind(stop.line);
  ASSERT_NE(at, std::string::npos) << session.ScreenDump();
  EXPECT_EQ(output.substr(at + strlen(stop.line)), "\r\n") << "the line comes last";
  EXPECT_TRUE(session.ScreenContains(stop.line)) << session.ScreenDump();
  EXPECT_TRUE(session.ModesAsFound());
  EXPECT_TRUE(session.CursorVisible());
  if (stop.duringExport) {
    EXPECT_EQ(ReadFile(target + "/TW.EXE"), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(Installer, StoppedRun, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
}  // namespace twtest
