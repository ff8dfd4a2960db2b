// The installer on the terminals users have: every installed terminal type
// with cursor addressing, a window smaller than the screen, a terminal
// without cursor addressing, a character set other than UTF-8, the second
// key for F10, and the job-control keys.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace twtest {
namespace {

// A string capability from the terminal type's terminfo entry: empty when the
// entry lacks it, nullopt when the type is not installed.
std::optional<std::string> Capability(const std::string& term, const char* name) {
  RunResult r = RunProgram({.argv = {"tput", "-T", term, name}});
  if (r.exitCode == 3) return std::nullopt;  // tput: unknown terminal
  return r.exitCode == 0 ? r.out : "";
}

// A terminal type as a test name: letters, digits and underscores.
std::string TermName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The title and terms screens' texts at their cells. The terms screen's frame
// is single-lined, so it reads the same in line drawing.
void ExpectTitleScreen(const PtySession& s) {
  EXPECT_EQ(s.Text(0, 0, 28), "*INSTALLATION**INSTALLATION*");
  EXPECT_EQ(s.Text(12, 32, 16), "Quorvale Edition");
  EXPECT_EQ(s.Text(15, 24, 32), "Copyright 1993 Vantrell Software");
}
void ExpectTermsScreen(const PtySession& s) {
  EXPECT_EQ(s.Text(0, 0, 21), "AGREEMENT: ESC-Cancel");
  EXPECT_EQ(s.Text(2, 0, 30), "┌SOFTWARE LICENSE AGREEMENT───");
  EXPECT_EQ(s.Text(2, 78, 2), "─┐");
  EXPECT_EQ(s.Text(5, 2, 21), "TERMS and CONDITIONS:");
  EXPECT_EQ(s.Text(12, 0, 1), "│");
  EXPECT_EQ(s.Text(21, 2, 58), "Type \"AGREE\" if you understand and accept ALL these terms:");
  EXPECT_EQ(s.Text(23, 0, 3), "└──");
  EXPECT_EQ(s.Text(23, 78, 2), "─┘");
}

// Terminal types in the terminfo database with cursor addressing that the
// harness's ANSI emulator can stand in for (vt52 speaks another language).
class EveryTerminalType : public InstallerTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryTerminalType, ScreensAtTheirCellsItsOwnF10AndNoPadding) {
  const std::string term = GetParam();
  std::optional<std::string> cup = Capability(term, "cup");
  if (!cup) GTEST_SKIP() << "no terminfo entry for " << term << " on this machine";
  ASSERT_FALSE(cup->empty());
  std::string f10 = *Capability(term, "kf10");
  if (f10.empty()) f10 = keys::kAltZero;  // the entry knows no F10: its second key

  LaunchWith({.setEnv = {{"TERM", term}}});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  ExpectTitleScreen(session);
  EXPECT_EQ(session.Text(24, 18, 45), "Press any key to begin installation procedure");
  session.Send(" ");
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  ExpectTermsScreen(session);
  session.Send("agree\r");
  ASSERT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE")) << session.ScreenDump();
  session.Send(f10);  // tests the archive, then asks for the install directory
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK", 20000)) << session.ScreenDump();
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Row(0).substr(0, 32), "Tarnwick installation cancelled.");
  EXPECT_EQ(session.RawOutput().find("$<"), std::string::npos) << "terminfo padding sent as text";
}

INSTANTIATE_TEST_SUITE_P(Terminfo, EveryTerminalType,
                         ::testing::Values("xterm-256color", "xterm", "xterm-color", "xterm-r6",
                                           "linux", "screen", "screen-256color", "screen-bce",
                                           "tmux", "tmux-256color", "rxvt", "rxvt-unicode",
                                           "rxvt-unicode-256color", "Eterm", "vt100", "vt102",
                                           "vt220", "ansi", "pcansi", "cygwin", "cons25", "wsvt25",
                                           "hurd", "mach", "sun"),
                         TermName);

using SmallTerminal = InstallerTest;

TEST_F(SmallTerminal, NoticeOnTheBottomRowKeysWorkAndItGoesWhenTheTerminalGrows) {
  const std::string notice =
      "Tarnwick Install needs 80x25, has 80x24: enlarge the window. Keys still work.";
  LaunchWith({.rows = 24});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  ExpectTitleScreen(session);
  EXPECT_EQ(session.Row(23), notice + std::string(80 - notice.size(), ' '));
  for (int col = 0; col < 80; ++col) EXPECT_TRUE(session.CellAt(23, col).reverse) << col;
  EXPECT_FALSE(session.ScreenContains("Press any key"));  // its row is the one that does not fit

  session.Send(" ");
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  EXPECT_EQ(session.Text(22, 0, 1), "│");
  EXPECT_EQ(session.Text(23, 0, 29), notice.substr(0, 29));

  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForTextGone("needs 80x25")) << session.ScreenDump();
  ExpectTermsScreen(session);

  session.Resize(24, 80);
  ASSERT_TRUE(session.WaitForText(notice)) << session.ScreenDump();
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Row(0).substr(0, 32), "Tarnwick installation cancelled.");
  EXPECT_FALSE(session.ScreenContains("needs 80x25")) << "the notice is cleared at the end";
  EXPECT_FALSE(session.CellAt(23, 0).reverse);
}

// The message is broken between words at the window's width, whatever the
// width, so no word is cut and nothing is left alone on a line.
TEST(NoCursorAddressing, OneMessageNamingTermAndExitCode200BeforeAnyFile) {
  const std::string message =
      "Tarnwick Install needs a terminal that can position the cursor; TERM=dumb cannot. Run it "
      "in a terminal such as xterm, or set TERM to the terminal's type.";
  for (int cols : {80, 70, 40}) {
    SCOPED_TRACE(std::to_string(cols) + " columns");
    TempDir dir;
    PtySession s;
    ASSERT_TRUE(s.Start({.argv = {BinPath("twinstall")},
                         .setEnv = {{"TERM", "dumb"}},
                         .workDir = dir.path(),
                         .cols = cols}));
    EXPECT_EQ(s.WaitExit(), 200);
    std::string joined;
    std::istringstream lines(s.RawOutput());
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line.back(), '\r') << line;
      line.pop_back();
      EXPECT_LE(line.size(), static_cast<size_t>(cols)) << line;
      EXPECT_GT(line.find(' '), 0u) << "a line starts with a blank: " << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, message) << s.RawOutput();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// LC_ALL=C: an ASCII character set, on a terminal that reads single bytes and
// takes 80h-9Fh for control codes.
class OtherCharacterSet : public InstallerTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherCharacterSet, LineDrawingAndAsciiAndNoC1Byte) {
  const std::string term = GetParam();
  std::optional<std::string> smacs = Capability(term, "smacs");
  if (!smacs) GTEST_SKIP() << "no terminfo entry for " << term << " on this machine";
  LaunchWith({.setEnv = {{"TERM", term}, {"LC_ALL", "C"}}, .utf8 = false});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  ExpectTitleScreen(session);
  EXPECT_EQ(session.Text(3, 5, 3), "┌──") << "double lines drawn single";
  EXPECT_EQ(session.Text(6, 10, 2), "▒▒") << "shades as the checkerboard";
  EXPECT_EQ(session.Text(5, 10, 2), "__") << "half blocks as ASCII";
  session.Send(" ");
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  ExpectTermsScreen(session);
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);

  const std::string& raw = session.RawOutput();
  EXPECT_NE(raw.find(*smacs), std::string::npos) << "the frame in line-drawing mode";
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(raw[i]);
    ASSERT_FALSE(b >= 0x80 && b <= 0x9F) << "C1 byte " << int(b) << " at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminfo, OtherCharacterSet,
                         ::testing::Values("xterm-256color", "vt100", "linux"), TermName);

using Keys = InstallerTest;

TEST_F(Keys, AltZeroActsAsF10AndALoneEscStillCancels) {
  Launch();
  PassTitle();
  AgreeToTerms();
  ASSERT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE")) << session.ScreenDump();
  session.Send(keys::kAltZero);
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK", 20000)) << session.ScreenDump();
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Row(0).substr(0, 32), "Tarnwick installation cancelled.");
}

TEST_F(Keys, CtrlCAndCtrlBackslashEndTheRunWith200AndTheTerminalRestored) {
  for (const char* key : {"\x03", "\x1C"}) {
    PtySession s;
    ASSERT_TRUE(s.Start({.argv = {start + "/TW152OS2.EXE"}, .workDir = start}));
    ASSERT_TRUE(s.WaitForText("Quorvale Edition")) << s.ScreenDump();
    s.Send(key);  // on the title screen: not "any key"
    EXPECT_EQ(s.WaitExit(), 200) << int(key[0]);
    EXPECT_TRUE(s.ModesAsFound());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_FALSE(s.ScreenContains("SOFTWARE LICENSE AGREEMENT"));
    EXPECT_FALSE(FileExists(start + "/TARNWIK.INS"));
  }
}

// Under a shell with job control, as a user runs it: Ctrl-Z stops the
// installer and hands the terminal back; fg (SIGCONT) resumes it.
TEST_F(Keys, CtrlZSuspendsWithTheTerminalRestoredAndFgRedraws) {
  const std::string script =
      "set -m; \"$0\"; echo \"stopped:$?\"; read -r line; fg; echo \"ended:$?\"";
  LaunchWith({.argv = {"bash", "-c", script, start + "/TW152OS2.EXE"}});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send("\x1A");
  ASSERT_TRUE(session.WaitForText("stopped:148")) << session.ScreenDump();
  EXPECT_TRUE(session.ModesAsFound());
  EXPECT_TRUE(session.CursorVisible());

  session.Send("\r");  // the shell's read ends; fg continues the installer
  ASSERT_TRUE(session.WaitForTextGone("stopped:148")) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  ExpectTitleScreen(session);
  EXPECT_FALSE(session.CursorVisible());
  session.Send(" ");  // one key without Enter: the terminal is raw again
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send(keys::kEsc);
  ASSERT_TRUE(session.WaitForText("ended:0")) << session.ScreenDump();
  EXPECT_EQ(session.WaitExit(), 0);
}

// Started straight on the terminal, with no shell to resume it, the run
// cannot stop (its process group is orphaned): Ctrl-Z gives the terminal back
// and takes it again at once.
TEST_F(Keys, CtrlZWithoutJobControlKeepsTheRunGoing) {
  Launch();
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send("\x1A");
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send(" ");  // one key without Enter: the terminal is raw
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
}

}  // namespace
}  // namespace twtest
