// The screen kit on a real terminal: what the probe programs draw arrives as
// the right glyphs and colours, keys arrive as their KeyCodes, and every way
// out leaves the terminal usable.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "harness/terminal_keys.h"

namespace twtest {
namespace {

class ScreenProbe : public ::testing::Test {
 protected:
  void StartProbe(LaunchOptions options = {}) {
    if (options.argv.empty()) options.argv = {BinPath("screen_probe")};
    ASSERT_TRUE(s.Start(options));
    ASSERT_TRUE(s.WaitForTextAt(24, 0, "READY")) << s.ScreenDump();
  }
  PtySession s;
};

TEST_F(ScreenProbe, CodePage437ArrivesAsUnicodeGlyphs) {
  StartProbe();
  EXPECT_EQ(s.Text(4, 2, 6), "■∙☺⌂─┌");
  EXPECT_EQ(s.Text(2, 0, 3), "┌──");
  EXPECT_EQ(s.Text(23, 78, 2), "─┘");
  EXPECT_EQ(s.Text(12, 79, 1), "│");
  // The kit's framed box: double horizontals, single verticals.
  EXPECT_EQ(s.Text(7, 39, 3), "╒══");
  EXPECT_EQ(s.Text(7, 59, 1), "╕");
  EXPECT_EQ(s.Text(9, 39, 1), "│");
  EXPECT_EQ(s.Text(11, 39, 1), "╘");
  EXPECT_EQ(s.Text(11, 59, 1), "╛");
  EXPECT_EQ(s.Text(0, 0, 20), "PROBE: F10-Continue ");
  EXPECT_FALSE(s.CursorVisible());
  s.Send("x");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(ScreenProbe, AttrCodesArriveInTheirColours) {
  StartProbe();
  struct {
    int row, col;
    uint8_t attr;
  } cells[] = {
      {6, 2, 7},    {6, 10, 3}, {6, 18, 14}, {6, 26, 112},  // AttrCode 7, 131, 132, 212
      {0, 0, 14},   {0, 10, 3}, {0, 30, 7},                 // help line: key, text, blanks
      {7, 2, 0x01}, {4, 2, 14},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(DosAttribute(s.CellAt(c.row, c.col)), c.attr) << c.row << "," << c.col;
  }
  // Bright yellow is a colour of its own on a 256-colour terminal, not bold.
  EXPECT_EQ(s.CellAt(6, 18).fg, 11);
  EXPECT_FALSE(s.CellAt(6, 18).bold);
}

TEST_F(ScreenProbe, NoColorShowsTheMonochromeRendering) {
  StartProbe({.argv = {BinPath("screen_probe")}, .setEnv = {{"NO_COLOR", "1"}}});
  auto plain = [](const Cell& c) { return !c.bold && !c.reverse && !c.underline && !c.conceal; };
  EXPECT_TRUE(plain(s.CellAt(6, 2))) << "AttrCode 7";
  EXPECT_TRUE(plain(s.CellAt(6, 10))) << "AttrCode 131 maps to 7";
  EXPECT_TRUE(s.CellAt(6, 18).bold) << "AttrCode 132 maps to 15";
  EXPECT_FALSE(s.CellAt(6, 18).reverse);
  EXPECT_TRUE(s.CellAt(6, 26).reverse) << "AttrCode 212 is black on grey";
  EXPECT_TRUE(s.CellAt(7, 2).underline) << "blue foreground";
  EXPECT_TRUE(s.CellAt(7, 10).conceal) << "black on black";
  EXPECT_TRUE(s.CellAt(0, 0).bold) << "help line key, yellow";
  for (int col : {2, 10, 18, 26}) {
    EXPECT_EQ(s.CellAt(6, col).fg, kDefaultColour) << "no colour at column " << col;
    EXPECT_EQ(s.CellAt(6, col).bg, kDefaultColour) << "no colour at column " << col;
  }
}

TEST_F(ScreenProbe, LastScreenStaysAfterTheRun) {
  StartProbe();
  s.Send("x");
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_FALSE(s.AltScreenUsed());
  EXPECT_EQ(s.Text(24, 0, 4), "DONE");
  EXPECT_EQ(s.Text(2, 0, 3), "┌──");
  EXPECT_EQ(s.Text(4, 2, 2), "■∙");
  EXPECT_EQ(s.CursorRow(), 22);
  EXPECT_EQ(s.CursorCol(), 0);
  EXPECT_TRUE(s.CursorVisible()) << "the shell gets its cursor back";
  EXPECT_TRUE(s.ModesAsFound());
}

// Every signal that would end the program by default, faults included,
// restores the terminal and ends the run with 200. Two kinds leave the run
// going: the file-size signal (the write past the limit fails instead) and
// a signal the parent ignored, as nohup ignores SIGHUP and a background job
// SIGINT and SIGQUIT.
TEST(ProbeSignals, EachRestoresTheTerminalAndEndsWith200OrLeavesTheRunGoing) {
  const struct {
    int sig;
    bool ignoredByParent;
    bool ends;
  } rows[] = {
      {SIGTERM, false, true}, {SIGINT, false, true},       {SIGHUP, false, true},
      {SIGQUIT, false, true}, {SIGUSR1, false, true},      {SIGUSR2, false, true},
      {SIGALRM, false, true}, {SIGPIPE, false, true},      {SIGSEGV, false, true},
      {SIGXCPU, false, true}, {SIGRTMIN + 2, false, true}, {SIGXFSZ, false, false},
      {SIGHUP, true, false},  {SIGINT, true, false},       {SIGQUIT, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(strsignal(row.sig)) + (row.ignoredByParent ? ", ignored" : ""));
    PtySession s;
    LaunchOptions options = {.argv = {BinPath("screen_probe")}};
    if (row.ignoredByParent)
      options.argv = {"/bin/sh", "-c", "trap '' " + std::to_string(row.sig) + "; exec \"$0\"",
                      BinPath("screen_probe")};
    ASSERT_TRUE(s.Start(options));
    ASSERT_TRUE(s.WaitForTextAt(24, 0, "READY")) << s.ScreenDump();
    ASSERT_EQ(kill(s.Pid(), row.sig), 0);
    if (row.ends) {
      EXPECT_EQ(s.WaitExit(), 200);
      EXPECT_TRUE(s.ScreenContains("┌──")) << "the screen is left standing";
    } else {
      s.Pump(100);
      s.Send("x");
      EXPECT_EQ(s.WaitExit(), 0);
      EXPECT_EQ(s.Text(24, 0, 4), "DONE");
    }
    EXPECT_TRUE(s.ModesAsFound());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.CursorCol(), 0);
  }
}

// A terminal smaller than the screen shows the picture's top-left part and,
// on its bottom rows in reverse video, the size it needs, broken between
// words at the terminal's width; when it grows, the whole screen returns.
TEST_F(ScreenProbe, SmallerTerminalShowsWhatFitsAndResizeRedraws) {
  StartProbe();
  const struct {
    int rows, cols;
    std::vector<std::string> notice;
    int pictureRow;  // the picture's last row shown, -1: none; and its first cells
    std::string picture;
  } sizes[] = {
      {20,
       70,
       {"Tarnwick Install needs 80x25, has 70x20: enlarge the window. Keys", "still work."},
       17,
       "│"},
      {20,
       60,
       {"Tarnwick Install needs 80x25, has 60x20: enlarge the window.", "Keys still work."},
       17,
       "│"},
      // Tall enough but too narrow: every row of the picture, the notice below.
      {30,
       40,
       {"Tarnwick Install needs 80x25, has 40x30:", "enlarge the window. Keys still work."},
       24,
       "READY"},
      {1, 1, {"T"}, -1, ""},  // nothing fits but the notice's first letter
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    s.Resize(size.rows, size.cols);
    const int first = size.rows - static_cast<int>(size.notice.size());
    ASSERT_TRUE(s.WaitForTextAt(first, 0, size.notice[0])) << s.ScreenDump();
    for (size_t i = 0; i < size.notice.size(); ++i) {
      const int row = first + static_cast<int>(i);
      EXPECT_EQ(s.Row(row), size.notice[i] + std::string(size.cols - size.notice[i].size(), ' '));
      EXPECT_TRUE(s.CellAt(row, size.cols - 1).reverse);
    }
    if (size.pictureRow >= 0) {
      const int cells = size.picture == "│" ? 1 : static_cast<int>(size.picture.size());
      EXPECT_EQ(s.Text(size.pictureRow, 0, cells), size.picture);
    }
    EXPECT_TRUE(s.Running());
  }
  s.Resize(25, 80);
  EXPECT_TRUE(s.WaitForTextAt(24, 0, "READY")) << s.ScreenDump();
  EXPECT_EQ(s.Text(2, 79, 1), "┐");
  s.Send("x");
  EXPECT_EQ(s.WaitExit(), 0);
}

// While files are written no key is awaited: the resize must reach the
// presentations themselves.
TEST_F(ScreenProbe, ResizeWhileBusyRedrawsWithoutAKey) {
  TempDir dir;
  const std::string done = dir / "done";
  StartProbe({.argv = {BinPath("screen_probe"), "busy", done}});
  s.Resize(20, 60);
  EXPECT_TRUE(s.WaitForTextAt(17, 0, "│")) << s.ScreenDump();
  EXPECT_TRUE(s.WaitForTextAt(18, 0, "Tarnwick Install needs 80x25")) << s.ScreenDump();
  s.Resize(25, 80);
  EXPECT_TRUE(s.WaitForTextAt(24, 0, "READY")) << s.ScreenDump();
  EXPECT_EQ(s.Text(2, 79, 1), "┐");
  EXPECT_FALSE(s.ScreenContains("needs 80x25"));
  ASSERT_TRUE(WriteFile(done, ""));
  s.Send("x");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(NotATerminal, OneLineAndExitCode200) {
  RunResult r = RunProgram({.argv = {BinPath("screen_probe")}});
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Tarnwick Install needs a terminal: standard input and output must be a terminal.\n");
}

TEST(KeyProbe, EveryKeyArrivesAsItsKeyCode) {
  const struct {
    const char* name;
    std::string bytes;
    int code;
  } keys[] = {
      {"F1", keys::kF1, 187},
      {"F2", keys::kF2, 188},
      {"F3", keys::kF3, 189},
      {"F4", keys::kF4, 190},
      {"F5", keys::kF5, 191},
      {"F6", keys::kF6, 192},
      {"F7", keys::kF7, 193},
      {"F8", keys::kF8, 194},
      {"F9", keys::kF9, 195},
      {"F10", keys::kF10, 196},
      {"Home", keys::kHome, 199},
      {"Up", keys::kUp, 200},
      {"PgUp", keys::kPgUp, 201},
      {"Left", keys::kLeft, 203},
      {"Right", keys::kRight, 205},
      {"End", keys::kEnd, 207},
      {"Down", keys::kDown, 208},
      {"PgDn", keys::kPgDn, 209},
      {"Ins", keys::kIns, 210},
      {"Del", keys::kDel, 211},
      {"app Up", keys::kUpApp, 200},
      {"app End", keys::kEndApp, 207},
      {"linux F1", "\x1B[[A", 187},
      {"rxvt F1", "\x1B[11~", 187},
      {"rxvt Home", "\x1B[7~", 199},
      {"lone ESC", keys::kEsc, 27},
      {"Backspace DEL", "\x7F", 8},
      {"Backspace BS", "\x08", 8},
      {"Enter", keys::kEnter, 13},
      {"a", "a", 97},
      {"e acute", "\xC3\xA9", 130},
      {"Alt+A",
       "\x1B"
       "a",
       158},
  };
  PtySession s;
  ASSERT_TRUE(s.Start({.argv = {BinPath("key_probe")}}));
  ASSERT_TRUE(s.WaitForTextAt(0, 0, "n=0 ")) << s.ScreenDump();
  int n = 0;
  for (const auto& k : keys) {
    s.Send(k.bytes);
    std::string shown = "n=" + std::to_string(++n) + " k=" + std::to_string(k.code) + " ";
    ASSERT_TRUE(s.WaitForTextAt(0, 0, shown)) << k.name << ": " << s.Row(0);
  }
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

class FieldProbe : public ::testing::Test {
 protected:
  void StartField(std::string width, std::string value = "") {
    ASSERT_TRUE(s.Start({.argv = {BinPath("field_probe"), width, value}}));
    ASSERT_TRUE(s.WaitForTextAt(23, 0, "EDIT")) << s.ScreenDump();
  }
  // Sends one key and waits until the terminal cursor has moved to col.
  void Key(const std::string& bytes, int col) {
    s.Send(bytes);
    for (int i = 0; i < 250 && s.CursorCol() != col; ++i) s.Pump(20);
    ASSERT_EQ(s.CursorCol(), col) << "after " << bytes;
  }
  PtySession s;
};

TEST_F(FieldProbe, AgreementFieldOnTheTerminal) {
  StartField("5");
  EXPECT_TRUE(s.CursorVisible()) << "the cursor shows while the field waits";
  EXPECT_EQ(s.CursorRow(), 17);
  EXPECT_EQ(s.CursorCol(), 12);
  for (int c = 12; c < 17; ++c) EXPECT_EQ(DosAttribute(s.CellAt(17, c)), 112) << c;
  Key("agree", 17);
  s.Send("x");
  for (int i = 0; i < 250 && s.BellCount() == 0; ++i) s.Pump(20);
  s.Pump(50);
  EXPECT_EQ(s.BellCount(), 1) << "a key on a full field rings";
  EXPECT_EQ(s.Text(17, 12, 6), "agree ");
  Key(keys::kBackspace, 16);
  s.Send(keys::kEnter);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Text(23, 0, 20), "TEXT=[agre ] EXIT=13");
  EXPECT_EQ(DosAttribute(s.CellAt(17, 12)), 14) << "the field is back in its own attribute";
  EXPECT_TRUE(s.CursorVisible()) << "hidden after the edit, given back at the exit";
}

TEST_F(FieldProbe, DirectoryFieldKeepsItsWidth) {
  StartField("56", "C:\\TARNWIK");
  Key(keys::kEnd, 22);
  Key("\\NEW", 26);
  Key(keys::kHome, 12);
  Key(keys::kDel, 12);
  s.Send(keys::kF10);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Text(23, 0, 72), "TEXT=[:\\TARNWIK\\NEW" + std::string(43, ' ') + "] EXIT=196");
}

TEST_F(FieldProbe, EscEndsEditing) {
  StartField("5", "ab");
  Key(keys::kRight, 13);
  s.Send(keys::kEsc);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Text(23, 0, 20), "TEXT=[ab   ] EXIT=27");
}

}  // namespace
}  // namespace twtest
