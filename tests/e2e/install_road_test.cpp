// The installer end to end on a pseudo-terminal: a fresh install, an
// upgrade, and the ways the install-directory screen can end.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

using InstallRoad = InstallerTest;

// The frame's bottom edge, raised to row 19, and a blank row under it
// before the closing text.
void ExpectRaisedFrame(const PtySession& s) {
  EXPECT_EQ(s.Text(19, 0, 1), "└") << s.ScreenDump();
  EXPECT_EQ(s.Text(19, 79, 1), "┘");
  EXPECT_EQ(s.Row(20), std::string(80, ' '));
}

// A directory of its own, removed with what the test put in it.
struct OwnDir {
  explicit OwnDir(std::string pattern) : path(std::move(pattern)) {
    if (!mkdtemp(path.data())) path.clear();
  }
  ~OwnDir() {
    if (!path.empty()) fs::remove_all(path);
  }
  std::string path;
};

void ExpectFullBar(const PtySession& s) {
  for (int col = 12; col <= 68; ++col) {
    EXPECT_EQ(DosAttribute(s.CellAt(15, col)), 0x70) << "bar cell " << col - 12;
  }
  EXPECT_EQ(s.Text(15, 12, 1), "■");
  EXPECT_EQ(s.Text(15, 13, 1), "∙");
}

TEST_F(InstallRoad, FreshInstallIntoNewDirectory) {
  Launch();
  PassTitle();
  AgreeToTerms();
  SkipReleaseTest();
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK"));
  EXPECT_EQ(session.Text(0, 0, 68),
            "INSTALLATION: F10-Continue, ESC-Cancel" + std::string(30, ' '));
  EXPECT_EQ(DosAttribute(session.CellAt(0, 0)), 0x0E);
  EXPECT_EQ(DosAttribute(session.CellAt(0, 17)), 0x03);
  EXPECT_EQ(session.Text(1, 68, 12), "1.52/Install");
  EXPECT_EQ(session.Text(6, 5, 54), "Tarnwick will be installed in the specified directory.");
  EXPECT_EQ(session.Text(15, 10, 30), "┌DIRECTORY TO INSTALL TARNWICK");
  EXPECT_EQ(session.Text(19, 69, 1), "┘");
  EXPECT_EQ(DosAttribute(session.CellAt(17, 12)), 0x70);  // the field being edited
  EXPECT_EQ(DosAttribute(session.CellAt(17, 68)), 0x03);
  EXPECT_EQ(session.CursorRow(), 17);
  EXPECT_EQ(session.CursorCol(), 12);
  std::string target = temp / "newdir";
  ChooseInstallDir(target);
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();

  // The typed name is upper-cased; the existing lower-case parent is found
  // and the new directory takes the typed spelling.
  std::string made = temp / "NEWDIR";
  ASSERT_TRUE(fs::is_directory(made));
  ExpectInstalled(made);
  std::string state = ReadFile(start + "/TARNWIK.INS");
  EXPECT_EQ(state, Upper(fs::canonical(start).string()) + "\r\n" + Upper(target) + "\r\n");
  EXPECT_EQ(ReadFile(made + "/TARNWIK.INS"), state);

  EXPECT_EQ(session.Text(5, 5, 32), "The software is being installed.");
  EXPECT_EQ(session.Text(2, 1, 21), "SOFTWARE INSTALLATION");
  EXPECT_EQ(session.Text(0, 72, 8), "Tarnwick");
  EXPECT_EQ(session.Text(12, 11, 21), "INSTALLATION PROGRESS");
  EXPECT_EQ(session.Text(14, 12, 57), "0%           25%           50%           75%         100%");
  ExpectFullBar(session);
  ExpectRaisedFrame(session);
  EXPECT_TRUE(session.ScreenContains("Installation of 1.52 is complete."));
  // What the installer wrote is what twpack checks an installation against.
  RunResult verify =
      RunProgram({.argv = {BinPath("twpack"), "verify-install", start + "/TW152OS2.EXE", made}});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_EQ(verify.out, "");
}

// The closing line of a fresh install names the directory as a shell takes
// it, in its real case, and breaks between words where the row is full.
struct Ending {
  const char* name;
  std::string typed;  // below a short directory of /tmp, which exists
  std::string made;   // as the installer spells it, or where a link typed leads
  bool link;          // typed is a link to made, made beforehand
  std::vector<std::string> (*rows)(const std::string& dir);  // rows 21 on
};

void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

const std::string kDone = "Installation of 1.52 is complete.  Type \"./TW\" in";

// The directories below /tmp/twXXXXXX: 13 characters, so that the line for
// the directory itself ends exactly at the row's right edge.
const Ending kEndings[] = {
    {"existing directory, ending at the right edge of the row", "", "", false,
     [](const std::string& dir) {
       return std::vector<std::string>{kDone + " " + dir + " to run Tarnwick."};
     }},
    {"a component longer, the last words on the next row", "/d", "/D", false,
     [](const std::string& dir) {
       return std::vector<std::string>{kDone + " " + dir, "to run Tarnwick."};
     }},
    {"blank and quote, quoted for the shell", "/a b's", "/A B'S", false,
     [](const std::string& dir) {
       std::string quoted = "'" + dir.substr(0, dir.size() - 2) + "'\\''S'";
       return std::vector<std::string>{kDone + " " + quoted, "to run Tarnwick."};
     }},
    // The field takes 56 characters; a link leads further.
    {"longer than a row, through a link", "/l", "/" + std::string(70, 'D'), true,
     [](const std::string& dir) {
       return std::vector<std::string>{kDone, dir.substr(0, 80),
                                       dir.substr(80) + " to run Tarnwick."};
     }},
};

class FreshEnding : public InstallerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(FreshEnding, ClosingLineNamesTheDirectoryAndNothingIsTyped) {
  const Ending& e = GetParam();
  // A short directory, so that the sentence can fit on one row.
  OwnDir base("/tmp/twXXXXXX");
  ASSERT_FALSE(base.path.empty());
  const std::string dir = fs::canonical(base.path).string() + e.made;
  if (dir.size() != base.path.size() + e.made.size()) GTEST_SKIP() << "/tmp is a link here";
  if (e.link) {
    fs::create_directory(dir);
    fs::create_directory_symlink(dir, base.path + e.typed);
  }
  // Whatever the installer left in the terminal's input, a shell would read.
  const std::string typed = temp / "typed";
  ASSERT_TRUE(session.Start({.argv = {"bash", "-c",
                                      "./TW152OS2.EXE; code=$?; if read -r -t 1 line; then "
                                      "printf '%s' \"$line\" > '" +
                                          typed + "'; fi; exit $code"},
                             .workDir = start}));
  RunTo(base.path + e.typed);
  EXPECT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  ExpectInstalled(dir);
  ExpectRaisedFrame(session);

  const std::vector<std::string> rows = e.rows(dir);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(session.Row(21 + static_cast<int>(i)),
              rows[i] + std::string(80 - rows[i].size(), ' '))
        << session.ScreenDump();
  }
  EXPECT_EQ(DosAttribute(session.CellAt(21, 0)), 0x0F);
  EXPECT_EQ(DosAttribute(session.CellAt(21, 40)), 0x0F);  // the quote
  for (int col = 41; col < 45; ++col)
    EXPECT_EQ(DosAttribute(session.CellAt(21, col)), 0x0E) << col;  // "./TW" in yellow
  EXPECT_EQ(DosAttribute(session.CellAt(21, 45)), 0x0F);
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.CursorRow(), 21 + static_cast<int>(rows.size()));
  EXPECT_EQ(session.CursorCol(), 0);
  EXPECT_FALSE(FileExists(typed)) << "typed into the terminal: " << ReadFile(typed);
}

INSTANTIATE_TEST_SUITE_P(Installer, FreshEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.name))
                             if (isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// Fake old-product commands, run by the installer through the command
// interpreter in the target directory. Each logs its arguments, directory
// and what it saw, then makes its file after a pause, so a test can tell
// whether the installer waited.
void WriteFakeCommands(const std::string& dir, const std::string& log) {
  WriteFile(dir + "/TW",
            "#!/bin/sh\n"
            "echo \"TW $* in $(pwd)\" >> '" +
                log +
                "'\n"
                "sleep 0.3\n"
                "echo exported > \"$2\"\n");
  WriteFile(dir + "/PKZIP",
            "#!/bin/sh\n"
            "echo \"PKZIP $* in $(pwd) aut=$(cat TARNWIK.AUT 2>/dev/null)\" >> '" +
                log +
                "'\n"
                "sleep 0.3\n"
                "echo \"old TW.EXE: $(cat TW.EXE)\" >> '" +
                log +
                "'\n"
                "echo zip > \"$1\"\n");
  chmod((dir + "/TW").c_str(), 0755);
  chmod((dir + "/PKZIP").c_str(), 0755);
}

void MakeOldInstallation(const std::string& dir) {
  fs::create_directories(dir);
  for (const char* name : {"TW.EXE", "TWMAILER.EXE", "TWEDIT.OVR", "TWUTIL.EXE", "TW00.151",
                           "TW01.151", "TW05.151", "DATABASE.DAT", "ORDER-TW.EUR"})
    WriteFile(dir + "/" + name, "old");
  WriteFile(dir + "/TW03.151", "read-only overlay");
  chmod((dir + "/TW03.151").c_str(), 0444);
  WriteFile(dir + "/.TW04.151", "hidden overlay");
  WriteFile(dir + "/NODELIST.AUT", "nodes");
  WriteFile(dir + "/OLD-CFG.ZIP", "stale archive");
  WriteFile(dir + "/KEEP.DSI", "settings");
}

class Upgrade : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    target = temp / "tw";
    log = temp / "commands.log";
    MakeOldInstallation(target);
    WriteFakeCommands(target, log);
  }
  void RunUpgrade(const std::vector<std::pair<std::string, std::string>>& env,
                  const std::vector<std::string>& unset) {
    Launch(env, unset);
    PassTitle();
    AgreeToTerms();
    SkipReleaseTest();
    ChooseInstallDir(target);
    ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  }
  std::string target, log;
};

TEST_F(Upgrade, ExportsArchivesReplacesAndTellsHowToStart) {
  RunUpgrade({}, {"COMSPEC"});  // no COMSPEC: /bin/sh runs the tails

  std::string tdir = fs::canonical(target).string();
  EXPECT_EQ(ReadFile(log), "TW EXPORT TARNWIK.AUT in " + tdir + "\n" +
                               "PKZIP OLD-CFG.ZIP NODELIST.AUT TARNWIK.AUT KEEP.DSI in " + tdir +
                               " aut=exported\n" + "old TW.EXE: old\n");
  EXPECT_EQ(ReadFile(target + "/OLD-CFG.ZIP"), "zip\n");  // made afresh
  ExpectInstalled(target);
  for (const char* gone : {"TWMAILER.EXE", "TWEDIT.OVR", "TW00.151", "TW01.151", "TW03.151",
                           "TW05.151", "DATABASE.DAT", "ORDER-TW.EUR", "NODELIST.AUT"})
    EXPECT_FALSE(FileExists(target + "/" + gone)) << gone;
  EXPECT_EQ(ReadFile(target + "/.TW04.151"), "hidden overlay");
  EXPECT_EQ(ReadFile(target + "/TWNL.AUT"), "nodes");
  EXPECT_TRUE(session.ScreenContains("--- NOTE: NODELIST.AUT renamed to TWNL.AUT"));

  // The status line covers the export line, in the frame's cyan on black.
  EXPECT_EQ(session.Text(5, 0, 53), "│    The software is being upgraded to version 1.52. ");
  for (int col = 5; col < 52; ++col) {
    const Cell cell = session.CellAt(5, col);
    EXPECT_EQ(DosAttribute(cell), 0x03) << "column " << col;
    EXPECT_FALSE(cell.bold || cell.reverse || cell.blink) << "column " << col;
  }

  EXPECT_EQ(session.Text(21, 0, 56), "Upgrade to 1.52 is complete.  Type \"TW\" to run Tarnwick.");
  EXPECT_EQ(DosAttribute(session.CellAt(21, 36)), 0x0E);  // "TW" in yellow
  EXPECT_EQ(DosAttribute(session.CellAt(21, 40)), 0x0F);
  EXPECT_TRUE(session.CursorVisible());
  ExpectFullBar(session);
}

TEST_F(Upgrade, MissingCommandInterpreterStillCompletes) {
  WriteFile(target + "/TWNL.AUT", "new nodes");
  RunUpgrade({{"COMSPEC", temp / "no-such-shell"}}, {});
  EXPECT_FALSE(FileExists(log));
  ExpectInstalled(target);
  EXPECT_FALSE(FileExists(target + "/OLD-CFG.ZIP"));  // deleted before the archive step
  // Both nodelists: a note, and both stay.
  EXPECT_TRUE(session.ScreenContains("--- NOTE: NODELIST.AUT should be deleted"));
  EXPECT_EQ(ReadFile(target + "/NODELIST.AUT"), "nodes");
  EXPECT_EQ(ReadFile(target + "/TWNL.AUT"), "new nodes");
}

// The export's programs inherit no descriptor of the target directory,
// whose lock would otherwise live on in whatever the export leaves
// running: the stand-in command interpreter lists what it has open.
TEST_F(Upgrade, TheExportInheritsNothingOfTheTarget) {
  const std::string comspec = temp / "comspec";
  const std::string listed = temp / "descriptors.log";
  WriteFile(comspec, "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done >> '" + listed +
                         "'\nexec /bin/sh \"$@\"\n");
  chmod(comspec.c_str(), 0755);
  RunUpgrade({{"COMSPEC", comspec}}, {});

  std::istringstream lines(ReadFile(listed));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_NE(line, fs::canonical(target).string()) << "an open descriptor of the target";
  EXPECT_GE(count, 6) << "the export and the archive each list their standard three";
  ExpectInstalled(target);
}

// While the archive command runs, the user still sees the screen.
TEST_F(Upgrade, ScreenStaysWhileTheArchiveIsMade) {
  std::string marker = temp / "go-on";
  WriteFile(target + "/PKZIP",
            "#!/bin/sh\n"
            "echo started > '" +
                log +
                "'\n"
                "i=0; while [ ! -f '" +
                marker + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
  Launch();
  PassTitle();
  AgreeToTerms();
  SkipReleaseTest();
  ChooseInstallDir(target);
  ASSERT_TRUE(session.WaitForText("Your current configuration is being exported."))
      << session.ScreenDump();
  for (int i = 0; i < 500 && ReadFile(log) != "started\n"; ++i) session.Pump(20);
  ASSERT_EQ(ReadFile(log), "started\n");
  session.Pump(100);
  EXPECT_TRUE(session.ScreenContains("Your current configuration is being exported."))
      << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("SOFTWARE INSTALLATION"));
  WriteFile(marker, "");
  EXPECT_EQ(session.WaitExit(15000), 0);
}

// A release name that cannot take its new file fails the install before
// anything of the old installation changes: no file is deleted, replaced
// or renamed, and the target gets no state file. The export and archive
// commands have run by then, as they need the old program.
TEST_F(Upgrade, ReadOnlyProgramFileFailsTheInstall) {
  chmod((target + "/TW.EXE").c_str(), 0444);
  auto before = Snapshot(target);
  Launch();
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("Unable to write TW.EXE")) << session.ScreenDump();
  auto after = Snapshot(target);
  EXPECT_EQ(after["TARNWIK.AUT"].bytes, "exported\n");
  EXPECT_EQ(after["OLD-CFG.ZIP"].bytes, "zip\n");
  for (const char* made : {"TARNWIK.AUT", "OLD-CFG.ZIP"}) {
    before.erase(made);
    after.erase(made);
  }
  EXPECT_EQ(after, before);
  EXPECT_TRUE(session.CursorVisible());  // a fatal end shows the cursor
}

TEST_F(InstallRoad, DirectoryThatCannotBeMadeKeepsTheScreen) {
  Launch();
  PassTitle();
  AgreeToTerms();
  SkipReleaseTest();
  std::string bad = temp / "one/two";
  ChooseInstallDir(bad);
  std::string message = "ERROR: \"" + Upper(bad) + "\" cannot be created";
  ASSERT_TRUE(session.WaitForTextAt(21, 5, message)) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("DIRECTORY TO INSTALL TARNWICK"));
  EXPECT_EQ(ReadFile(start + "/TARNWIK.INS"),
            Upper(fs::canonical(start).string()) + "\r\n" + Upper(bad) + "\r\n");
  EXPECT_FALSE(fs::exists(temp / "one"));

  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST_F(InstallRoad, EscAfterEditingCancelsWithoutStateFile) {
  Launch();
  PassTitle();
  AgreeToTerms();
  SkipReleaseTest();
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK"));
  session.Send("c:\\somewhere\\__  ");
  session.Send(keys::kEsc);
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenDump();
  EXPECT_EQ(session.Row(0).substr(0, 32), "Tarnwick installation cancelled.");
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_FALSE(FileExists(start + "/TARNWIK.INS"));
}

std::string ShortfallLine(int64_t free, int64_t required) {
  return "Insufficient disk space, an additional " + std::to_string(required / 1024 - free / 1024) +
         "k is required.";
}

TEST_F(InstallRoad, TargetDriveTooSmall) {
  SmallFilesystem small(temp / "small", "256k");
  SKIP_UNLESS_MOUNTED(small, "the arithmetic is covered by the DiskSpace unit test");
  int64_t required = static_cast<int64_t>(fs::file_size(Release().installer)) + 65536;
  ASSERT_LT(small.FreeBytes(), required) << "the sample release is too small for this test";

  Launch();
  PassTitle();
  AgreeToTerms();
  SkipReleaseTest();
  ChooseInstallDir(temp / "small");
  ASSERT_EQ(session.WaitExit(), 200) << session.ScreenDump();
  // The screen is cleared and the line stands at its top-left corner.
  std::string line = ShortfallLine(small.FreeBytes(), required);
  EXPECT_EQ(session.Row(0).substr(0, line.size()), line) << session.ScreenDump();
  EXPECT_TRUE(session.CursorVisible());
}

// Started from a drive too small for it, the installer stops before any
// screen, with the line where it was started.
TEST_F(InstallRoad, StartDriveTooSmall) {
  int64_t installerSize = static_cast<int64_t>(fs::file_size(Release().installer));
  SmallFilesystem small(temp / "small",
                        std::to_string(installerSize / 1024 + 40).append("k").c_str());
  SKIP_UNLESS_MOUNTED(small, "the arithmetic is covered by the DiskSpace unit test");
  fs::copy_file(Release().installer, temp / "small/TW152OS2.EXE");
  int64_t required = installerSize + 65536;
  ASSERT_LT(small.FreeBytes(), required);

  ASSERT_TRUE(session.Start({.argv = {temp / "small/TW152OS2.EXE"}, .workDir = temp / "small"}));
  ASSERT_EQ(session.WaitExit(), 200) << session.ScreenDump();
  std::string line = ShortfallLine(small.FreeBytes(), required);
  EXPECT_EQ(session.Row(0).substr(0, line.size()), line) << session.ScreenDump();
  EXPECT_FALSE(session.ScreenContains("INSTALLATION"));
}

// The disk-space rule with the free space given by the tracer, as if
// a drive of that size were mounted on the directory checked. An old TW.EXE
// there is credited with its size.
enum class Check {
  kStart,        // at start-up, in the start directory
  kTarget,       // on the install-directory screen, in the target
  kAfterExport,  // on an upgrade, in the target, once the export and archive
                 // commands have run: the drive fills as the archive is made
};

struct DiskSpaceRow {
  const char* name;
  Check check;
  int64_t oldBytes;                        // size of the old TW.EXE in that directory; 0: none
  int64_t (*available)(int64_t required);  // free space plus the old file
  const char* kilobytes;                   // the figure the line names; nullptr: the rule holds
};

const DiskSpaceRow kDiskSpaceRows[] = {
    {"StartShortBy100k", Check::kStart, 0, [](int64_t r) { return (r / 1024 - 100) * 1024; },
     "100"},
    // One byte short within the same kilobyte count still ends the run.
    {"StartOneByteShortReads0k", Check::kStart, 0, [](int64_t r) { return r - 1; }, "0"},
    {"StartExactlyEnoughWithTheOldFile", Check::kStart, 5000, [](int64_t r) { return r; }, nullptr},
    {"TargetExactlyEnoughWithTheOldFile", Check::kTarget, 5000, [](int64_t r) { return r; },
     nullptr},
    {"TargetShortBy3kWithTheOldFile", Check::kTarget, 5000,
     [](int64_t r) { return (r / 1024 - 3) * 1024; }, "3"},
    {"UpgradeShortBy2kAfterTheExport", Check::kAfterExport, 5000,
     [](int64_t r) { return (r / 1024 - 2) * 1024; }, "2"},
    {"UpgradeExactlyEnoughAfterTheExport", Check::kAfterExport, 5000, [](int64_t r) { return r; },
     nullptr},
};

class DiskSpace : public InstallerTest, public ::testing::WithParamInterface<DiskSpaceRow> {};

TEST_P(DiskSpace, FreeSpaceAndOldFilesAgainstTheInstaller) {
  SKIP_UNLESS_TRACING();
  const DiskSpaceRow& row = GetParam();
  const int64_t required = static_cast<int64_t>(fs::file_size(Release().installer)) + 65536;
  const int64_t available = row.available(required);
  if (row.kilobytes != nullptr && std::string_view(row.kilobytes) == "0" && required % 1024 == 0)
    GTEST_SKIP() << "the installer file plus 64 KiB is a whole number of kilobytes here, so no "
                    "shortfall rounds to 0k";
  const std::string dir = row.check == Check::kStart ? start : temp / "tw";
  fs::create_directories(dir);
  if (row.oldBytes > 0) WriteFile(dir + "/TW.EXE", std::string(row.oldBytes, 'o'));
  std::vector<std::pair<std::string, std::string>> env = {
      {"TWTEST_FREE_BYTES", std::to_string(available - row.oldBytes)}, {"TWTEST_FREE_UNDER", dir}};
  if (row.check == Check::kAfterExport) {
    WriteFakeCommands(dir, temp / "commands.log");
    env.push_back({"TWTEST_FREE_IF_EXISTS", dir + "/OLD-CFG.ZIP"});
  }
  const auto before = Snapshot(dir);
  // No COMSPEC: /bin/sh runs the commands.
  LaunchWith({.argv = {BinPath("twtrace"), start + "/TW152OS2.EXE"},
              .setEnv = env,
              .unsetEnv = {"COMSPEC"}});
  if (row.check != Check::kStart) RunTo(dir);

  if (row.kilobytes == nullptr) {
    if (row.check == Check::kStart) {
      EXPECT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
    } else {
      ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
      ExpectInstalled(dir);
    }
    return;
  }
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  const std::string line =
      std::string("Insufficient disk space, an additional ") + row.kilobytes + "k is required.";
  EXPECT_TRUE(session.CursorVisible());
  if (row.check == Check::kAfterExport) {
    // The line goes at the kit cursor, which the progress screen's clear
    // left at the top-left, and the screen stays. The export has made its
    // two files; nothing else is written or removed.
    EXPECT_EQ(session.Row(0).substr(0, line.size()), line) << session.ScreenDump();
    EXPECT_EQ(session.Text(12, 11, 21), "INSTALLATION PROGRESS");
    auto after = Snapshot(dir);
    EXPECT_EQ(after["TARNWIK.AUT"].bytes, "exported\n");
    EXPECT_EQ(after["OLD-CFG.ZIP"].bytes, "zip\n");
    after.erase("TARNWIK.AUT");
    after.erase("OLD-CFG.ZIP");
    EXPECT_EQ(after, before);
    return;
  }
  // At start-up the line goes where the installer was started; on the
  // install-directory screen the screen is cleared first. Either way it
  // stands alone at the top-left, with the cursor shown.
  EXPECT_EQ(session.Row(0), line + std::string(80 - line.size(), ' '));
  for (int r = 1; r < kRows; ++r) EXPECT_EQ(session.Row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(Snapshot(dir), before) << "nothing is written or removed there";
}

INSTANTIATE_TEST_SUITE_P(Traced, DiskSpace, ::testing::ValuesIn(kDiskSpaceRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twtest
