// Self-tests of the terminal harness: what a program writes must come back
// as the cells, colours and cursor a user would see.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "harness/pty_session.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "harness/terminal_keys.h"

namespace twtest {
namespace {

// Starts `sh -c script` on the pty and waits for it to end with `code`.
void RunShell(PtySession& s, const std::string& script, int code = 0) {
  ASSERT_TRUE(s.Start({.argv = {"/bin/sh", "-c", script}}));
  ASSERT_EQ(s.WaitExit(), code) << s.ScreenDump();
}

// True once process `pid` is gone or a zombie, within ten seconds: a killed
// process is reaped by whoever inherits it, which may take a moment on a
// busy machine.
bool ProcessGone(int pid) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t end = line.rfind(')');  // the name may hold blanks and parentheses
    if (end != std::string::npos && line.compare(end, 3, ") Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The number after "pid " in `text`, or 0.
int PidIn(const std::string& text) {
  std::smatch m;
  return std::regex_search(text, m, std::regex("pid ([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// A background process ignoring the hangup a closed terminal sends, so that
// only the harness ending the process group can stop it.
constexpr const char* kLeavesSleeper = "trap '' HUP; sleep 30 & echo \"pid $!\"";

// Whether the program ends, times out or is dropped, nothing it started is
// left running.
TEST(ProcessGroups, NothingAProgramStartsOutlivesIt) {
  const std::string waits = std::string(kLeavesSleeper) + "; wait";
  RunResult ended = RunProgram({.argv = {"/bin/sh", "-c", kLeavesSleeper}, .timeoutMs = 5000});
  EXPECT_EQ(ended.exitCode, 0);  // not held until the deadline by the sleeper's pipes
  // Long enough for the shell to start the sleeper and say so on a busy
  // machine.
  RunResult timedOut = RunProgram({.argv = {"/bin/sh", "-c", waits}, .timeoutMs = 1000});
  EXPECT_EQ(timedOut.exitCode, -1);
  for (const RunResult* r : {&ended, &timedOut}) {
    ASSERT_NE(PidIn(r->out), 0) << r->out;
    EXPECT_TRUE(ProcessGone(PidIn(r->out))) << r->out;
  }

  struct Row {
    const char* what;
    std::string script;
    int waitMs;  // 0: the session is dropped without waiting
    int exitCode;
  } rows[] = {{"ends", kLeavesSleeper, 5000, 0},
              {"times out", waits, 200, -1},
              {"is dropped", waits, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int pid = 0;
    {
      PtySession s;
      ASSERT_TRUE(s.Start({.argv = {"/bin/sh", "-c", row.script}}));
      ASSERT_TRUE(s.WaitForText("pid ")) << s.ScreenDump();
      pid = PidIn(s.ScreenDump());
      if (row.waitMs > 0) {
        EXPECT_EQ(s.WaitExit(row.waitMs), row.exitCode);
      }
    }
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(ProcessGone(pid));
  }
}

TEST(PtyHarness, ReadsCharactersColoursAndAttributes) {
  PtySession s;
  RunShell(s,
           "printf '\\033[1;33mhi\\033[0m\\033[93;44mA\\033[0;5;7mB\\033[0m"
           "\\033[8mC\\033[28;38;5;8mD\\033[0m\\342\\226\\240'");
  Cell h = s.CellAt(0, 0);
  EXPECT_EQ(h.text, "h");
  EXPECT_EQ(h.fg, 3);
  EXPECT_EQ(h.bg, kDefaultColour);
  EXPECT_TRUE(h.bold);
  EXPECT_EQ(DosAttribute(h), 0x06);

  EXPECT_EQ(DosAttribute(s.CellAt(0, 2)), 0x1E);  // bright yellow on blue
  Cell b = s.CellAt(0, 3);
  EXPECT_TRUE(b.blink && b.reverse && !b.bold);
  EXPECT_EQ(DosAttribute(b), 0x87);
  EXPECT_TRUE(s.CellAt(0, 4).conceal);
  Cell d = s.CellAt(0, 5);
  EXPECT_FALSE(d.conceal);  // 38;5;8 is a colour, not conceal
  EXPECT_EQ(d.fg, 8);
  EXPECT_EQ(s.CellAt(0, 6).text, "\u25A0");
  EXPECT_EQ(s.Text(0, 0, 7), "hiABCD\u25A0");
}

TEST(PtyHarness, DosAttributeMapsAnsiColoursToBiosOrder) {
  struct Row {
    int fg, bg;
    bool blink;
    uint8_t attr;
  } rows[] = {
      {kDefaultColour, kDefaultColour, false, 0x07},
      {1, 0, false, 0x04},  // ANSI red = DOS 4
      {4, 1, false, 0x41},
      {12, 4, false, 0x19},  // bright blue on blue
      {15, 9, false, 0xCF},
      {7, 0, true, 0x87},
  };
  for (const Row& r : rows) {
    Cell c;
    c.fg = r.fg;
    c.bg = r.bg;
    c.blink = r.blink;
    EXPECT_EQ(DosAttribute(c), r.attr) << "fg " << r.fg << " bg " << r.bg;
  }
}

TEST(PtyHarness, TracksCursorAndAlternateScreen) {
  PtySession s;
  RunShell(s, "printf 'kept\\033[?1049hgone\\033[?1049l\\033[?25l\\033[5;10H'");
  EXPECT_TRUE(s.AltScreenUsed());
  EXPECT_TRUE(s.ScreenContains("kept"));
  EXPECT_FALSE(s.ScreenContains("gone"));
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorCol(), 9);
}

TEST(PtyHarness, SendsKeysAsTerminalBytes) {
  PtySession s;
  ASSERT_TRUE(
      s.Start({.argv = {"/bin/sh", "-c", "stty raw -echo; echo ready; head -c 7 | od -An -tx1"}}));
  ASSERT_TRUE(s.WaitForText("ready")) << s.ScreenDump();
  s.Send(keys::kF10);
  s.Send(keys::kEnter);
  s.Send(keys::kBackspace);
  EXPECT_TRUE(s.WaitForText("1b 5b 32 31 7e 0d 7f")) << s.ScreenDump();
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(PtyHarness, ExitCodesAndTimeouts) {
  PtySession seven;
  RunShell(seven, "exit 7", 7);
  PtySession stuck;
  ASSERT_TRUE(stuck.Start({.argv = {"/bin/sh", "-c", "sleep 30"}}));
  EXPECT_EQ(stuck.WaitExit(100), -1);
  EXPECT_FALSE(stuck.Running());
  PtySession missing;
  RunShell(missing, "exec /nonexistent/program", 127);
}

TEST(PtyHarness, WaitForTextAtAndTimeout) {
  PtySession s;
  ASSERT_TRUE(s.Start({.argv = {"/bin/sh", "-c", "printf '\\033[3;5Hhello'; sleep 30"},
                       .setEnv = {{"GREETING", "x"}}}));
  EXPECT_TRUE(s.WaitForTextAt(2, 4, "hello"));
  EXPECT_FALSE(s.WaitForTextAt(2, 5, "hello", 50));
  EXPECT_FALSE(s.WaitForText("absent", 50));
  EXPECT_NE(s.ScreenDump().find("    hello\n"), std::string::npos);
}

TEST(PtyHarness, EnvironmentAndWorkingDirectory) {
  TempDir dir;
  // A session starts again once its program has ended, on a blank terminal,
  // and never while a program runs.
  PtySession s;
  RunShell(s, "printf first");
  ASSERT_TRUE(s.Start({.argv = {"/bin/sh", "-c", "printf second; sleep 0.3"}}));
  EXPECT_FALSE(s.Start({.argv = {"true"}}));
  EXPECT_TRUE(s.WaitForText("second"));
  EXPECT_FALSE(s.ScreenContains("first"));
  EXPECT_EQ(s.WaitExit(), 0);
  PtySession env;
  ASSERT_TRUE(env.Start({.argv = {"/bin/sh", "-c", "echo \"$TERM:${HOME-unset}:$A\"; pwd"},
                         .setEnv = {{"A", "b"}},
                         .unsetEnv = {"HOME"},
                         .workDir = dir.path()}));
  ASSERT_EQ(env.WaitExit(), 0);
  EXPECT_EQ(env.Text(0, 0, 26), "xterm-256color:unset:b    ");
  EXPECT_TRUE(env.ScreenContains(dir.path())) << env.ScreenDump();
}

TEST(PtyHarness, TermiosShowsModesLeftByProgram) {
  PtySession s;
  RunShell(s, "stty -echo -icanon");
  termios now;
  ASSERT_TRUE(s.CurrentTermios(&now));
  EXPECT_TRUE(s.InitialTermios().c_lflag & ECHO);
  EXPECT_FALSE(now.c_lflag & ECHO);
  EXPECT_FALSE(now.c_lflag & ICANON);
}

TEST(RunProgramHarness, CapturesOutputsAndExitCode) {
  RunResult r = RunProgram(
      {.argv = {"/bin/sh", "-c", "cat; echo err >&2; test -t 0; exit 3"}, .input = "abc"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "abc");
  EXPECT_EQ(r.err, "err\n");
  RunResult noTty = RunProgram({.argv = {"/bin/sh", "-c", "test -t 0 || test -t 1"}});
  EXPECT_EQ(noTty.exitCode, 1);
  EXPECT_EQ(RunProgram({.argv = {"/bin/sh", "-c", "sleep 30"}, .timeoutMs = 100}).exitCode, -1);
}

TEST(FileHarness, TempDirHoldsFilesAndIsRemoved) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_TRUE(WriteFile(dir / "A.TXT", std::string("x\0y", 3)));
    EXPECT_EQ(ReadFile(dir / "A.TXT"), std::string("x\0y", 3));
    ASSERT_TRUE(SetFileMtime(dir / "A.TXT", 1000000000));
    EXPECT_EQ(FileMtime(dir / "A.TXT"), 1000000000);
    EXPECT_EQ(FileMtime(dir / "B.TXT"), -1);
  }
  EXPECT_FALSE(FileExists(path));
}

}  // namespace
}  // namespace twtest
