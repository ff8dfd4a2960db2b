// The installer's promise under real faults: a nearly full disk, links planted in
// the target, signals part-way through, a restrictive umask, and case
// variants of its own name. A failed or interrupted run leaves the target
// no worse than before and writes nothing outside it.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

using SafeInstall = InstallerTest;

// An old installation: every name the upgrade deletes or replaces, dated
// long ago.
void MakeOldInstallation(const std::string& dir, size_t programSize = 3) {
  fs::create_directories(dir);
  WriteFile(dir + "/TW.EXE", std::string(programSize, 'o'));
  for (const char* name : {"TWUTIL.EXE", "TW01.151", "TW03.152", "TWHELP.TXT", "NODELIST.AUT",
                           "DATABASE.DAT", "KEEP.DSI"})
    WriteFile(dir + "/" + name, std::string("old ") + name);
  for (const auto& e : fs::directory_iterator(dir)) SetFileMtime(e.path(), 700000000);
}

// Nothing under a release name is a part of a file: each is absent, as it
// was before, or the whole new file.
void ExpectNoPartialFile(const std::string& dir, const std::map<std::string, DirEntry>& before,
                         const std::string& releaseDir) {
  for (const std::string& name : ReleaseNames()) {
    const std::string path = dir + "/" + name;
    if (!fs::exists(path)) continue;
    const std::string bytes = ReadFile(path);
    const bool old = before.count(name) && before.at(name).bytes == bytes;
    EXPECT_TRUE(old || bytes == ReadFile(releaseDir + "/" + name)) << name;
  }
}

// The disk-space rule counts the files an upgrade replaces as room. On a
// disk that has room for the new files only once the old ones are gone,
// staging fills it: the old files then go first, and the upgrade completes
// with the same files as anywhere else.
TEST_F(SafeInstall, UpgradeThatFitsOnlyOnItsCreditCompletes) {
  const std::string target = temp / "small";
  SmallFilesystem small(target, "512k");
  SKIP_UNLESS_MOUNTED(small, "no filesystem small enough to fill");
  MakeOldInstallation(target, 300 * 1024);
  const int64_t required = static_cast<int64_t>(fs::file_size(Release().installer)) + 65536;
  const int64_t entries = static_cast<int64_t>(fs::file_size(Release().installer)) - 46403;
  ASSERT_GE(small.FreeBytes() + 300 * 1024, required) << "the disk-space rule must pass";
  ASSERT_LT(small.FreeBytes(), entries) << "the new files must not fit beside the old";

  ExpectCleanUpgrade(target);
}

// The credit with no block to spare: the disk holds the fewest pages that
// pass the disk-space rule on the credit of an old TW.EXE, and the old
// TW.EXE is sized so that these are exactly the pages of the release's
// first file. With no spare page that file fills the disk to its last page
// and the next finds none; the record that must be on the disk before the
// old files go still finds its room, and the upgrade completes, as it does
// with a page or three to spare.
TEST_F(SafeInstall, UpgradeOnItsCreditCompletesWithNoPageToSpare) {
  const std::string target = temp / "small";
  SmallFilesystem small(target, "4m");
  SKIP_UNLESS_MOUNTED(small, "no filesystem to size to the page");
  constexpr int64_t kPage = 4096;
  const int64_t required = static_cast<int64_t>(fs::file_size(Release().installer)) + 65536;
  const int64_t firstPages =
      (static_cast<int64_t>(fs::file_size(Release().releaseDir + "/TW.EXE")) + kPage - 1) / kPage;
  const int64_t others = 2 * std::string("old TW01.151").size();  // TW01.151, TW03.152
  const int64_t program = required - firstPages * kPage - others;
  ASSERT_GT(program, 0) << "the release's first file is larger than the installer";
  for (const int spare : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(spare) + " spare pages");
    for (const auto& e : fs::directory_iterator(target)) fs::remove_all(e.path());
    ASSERT_TRUE(small.Resize(16 << 20)) << small.error();
    MakeOldInstallation(target, static_cast<size_t>(program));
    ASSERT_TRUE(small.Resize(small.UsedBytes() + (firstPages + spare) * kPage)) << small.error();
    ASSERT_EQ(small.FreeBytes(), (firstPages + spare) * kPage);
    ASSERT_EQ(small.FreeBytes() - spare * kPage + program + others, required)
        << "the fewest pages that pass";

    ExpectCleanUpgrade(target);
  }
}

// A fresh install whose disk fills while its files are staged (a disk the
// tracer reports as large enough) has no old files to make room:
// it ends with the file it could not write, and leaves neither a record
// nor a staging name for a later run to stumble on.
TEST_F(SafeInstall, FreshInstallThatFillsTheDiskLeavesNothing) {
  const std::string target = temp / "small";
  SmallFilesystem small(target, "64k");
  SKIP_UNLESS_MOUNTED(small, "no filesystem small enough to fill");
  const int64_t required = static_cast<int64_t>(fs::file_size(Release().installer)) + 65536;
  SKIP_UNLESS_TRACING();
  LaunchWith(
      {.argv = {BinPath("twtrace"), start + "/TW152OS2.EXE"},
       .setEnv = {{"TWTEST_FREE_BYTES", std::to_string(required)}, {"TWTEST_FREE_UNDER", target}}});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("Unable to write TW.EXE")) << session.ScreenDump();
  EXPECT_TRUE(fs::is_empty(target)) << "a record or a staging name is left";
}

// Links planted under release names and under the probe's name: the files
// they lead to keep their bytes, and the install puts real files in place.
TEST_F(SafeInstall, PlantedLinksNeverCarryAWriteOutside) {
  const std::string target = temp / "tw";
  const std::string outside = temp / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  for (const char* name : {"help", "licence", "probe"})
    WriteFile(outside + "/" + name, std::string("outside ") + name);
  fs::create_symlink(outside + "/help", target + "/TWHELP.TXT");
  ASSERT_EQ(link((outside + "/licence").c_str(), (target + "/TW-LIC.TXT").c_str()), 0);
  ASSERT_EQ(link((outside + "/probe").c_str(), (target + "/TE$T.$$$").c_str()), 0);
  const auto before = Snapshot(outside);

  Launch();
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  EXPECT_EQ(Snapshot(outside), before);
  ExpectInstalled(target);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/TE$T.$$$")));
}

// Stops the process and waits until it stands still.
bool Stop(pid_t pid) {
  kill(pid, SIGSTOP);
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');  // the state follows the command name
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
      return true;
    usleep(1000);
  }
  return false;
}

// A release whose TWHELP.TXT is large, so that a signal can arrive while it
// is being written.
class Interrupted : public SafeInstall {
 protected:
  void SetUp() override {
    SafeInstall::SetUp();
    releaseDir = temp / "release";
    fs::copy(Release().releaseDir, releaseDir);
    std::ofstream big(releaseDir + "/TWHELP.TXT", std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, 0);
    for (int mb = 0; mb < 32; ++mb) {
      for (size_t i = 0; i < block.size(); i += 64) block[i] = static_cast<char>(mb + i / 64);
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    big.close();
    fs::remove(start + "/TW152OS2.EXE");
    ASSERT_EQ(RunProgram({.argv = {BinPath("twpack"), "pack", BinPath("twinstall"), releaseDir,
                                   start + "/TW152OS2.EXE"},
                          .timeoutMs = 60000})
                  .exitCode,
              0);
  }

  // Cells of the progress bar painted as done.
  int BarCells() const {
    int cells = 0;
    for (int col = 12; col <= 68; ++col) cells += DosAttribute(session.CellAt(15, col)) == 0x70;
    return cells;
  }

  std::string releaseDir;
};

TEST_F(Interrupted, NoPartialFileAfterAnySignalAndTheNextRunCompletes) {
  const std::string target = temp / "tw";
  MakeOldInstallation(target);
  const auto before = Snapshot(target);
  for (int sig : {SIGTERM, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    Launch({{"COMSPEC", temp / "no-such-shell"}});
    RunTo(target);
    // The run goes on in slices of a few milliseconds, so that it is caught
    // part-way through the large file however fast it writes; the signal
    // comes while it stands still there.
    bool partWay = false;
    for (int i = 0; i < 5000 && !partWay && session.Running(); ++i) {
      if (i > 0) kill(session.Pid(), SIGCONT);
      usleep(2000);
      ASSERT_TRUE(Stop(session.Pid()));
      session.Pump(5);
      partWay = BarCells() >= 3 && BarCells() < 57;
    }
    ASSERT_TRUE(partWay) << session.ScreenDump();
    ASSERT_EQ(kill(session.Pid(), sig), 0);
    kill(session.Pid(), SIGCONT);
    const int code = session.WaitExit(15000);
    ExpectNoPartialFile(target, before, releaseDir);
    if (sig == SIGKILL) {
      EXPECT_EQ(code, 128 + SIGKILL);
      continue;
    }
    EXPECT_EQ(code, 200);
    termios now{};
    ASSERT_TRUE(session.CurrentTermios(&now));
    EXPECT_EQ(now.c_lflag, session.InitialTermios().c_lflag) << "the terminal is restored";
    EXPECT_TRUE(session.CursorVisible());
  }

  // What an interrupted run on a filesystem without nameless files leaves:
  // a file under its hidden staging name. The next run removes it.
  const std::string leftover = target + "/.tw-stage.TWHELP.TXT";
  WriteFile(leftover, "partial");

  Launch({{"COMSPEC", temp / "no-such-shell"}});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(60000), 0) << session.ScreenDump();
  ExpectInstalled(target, releaseDir);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(HiddenNames(target), std::vector<std::string>{});
}

// With a umask that takes every write bit, the files are still the
// owner's to change, so they carry the release date and a second run can
// replace them. Group and others keep what the umask says.
TEST_F(SafeInstall, RestrictiveUmaskStillInstallsDatedFiles) {
  const std::string target = temp / "MASKED";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "fresh install into a new directory" : "the same again");
    ASSERT_TRUE(session.Start(
        {.argv = {"/bin/sh", "-c", "umask 0222; exec ./TW152OS2.EXE"}, .workDir = start}));
    RunTo(target);
    ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
    ExpectInstalled(target);
    for (const std::string& name : ReleaseNames())
      EXPECT_EQ(FileMode(target + "/" + name), 0644) << name;
    EXPECT_EQ(FileMode(target), 0755);
    EXPECT_FALSE(FileExists(target + "/TE$T.$$$"));
  }
}

// Started as tw152os2.exe beside a different TW152OS2.EXE, the installer
// measures its own file, not the other.
TEST_F(SafeInstall, SelfCheckMeasuresItsOwnFileAmongCaseVariants) {
  fs::rename(start + "/TW152OS2.EXE", start + "/tw152os2.exe");
  WriteFile(start + "/TW152OS2.EXE", "another file");
  ASSERT_TRUE(session.Start({.argv = {start + "/tw152os2.exe"}, .workDir = start}));
  EXPECT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  kill(session.Pid(), SIGTERM);
  EXPECT_EQ(session.WaitExit(), 200);
}

}  // namespace
}  // namespace twtest
