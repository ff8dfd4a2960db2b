// Runs a program on a pseudo-terminal and keeps a libvterm model of what a
// user would see, so tests can send keys and read back cells, colours and
// the cursor.
//
//   twtest::PtySession s;
//   ASSERT_TRUE(s.Start({.argv = {twtest::BinPath("twinstall")}}));
//   ASSERT_TRUE(s.WaitForText("Press any key")) << s.ScreenDump();
//   s.Send(twtest::keys::kF10);
//   EXPECT_EQ(s.WaitExit(), 0);
//
// The terminal is 80 x 25 with TERM=xterm-256color and LC_ALL=C.UTF-8. The
// alternate screen is modelled, so a program that wrongly switches to it and
// back leaves its last screen blank on the model too.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/conceal_filter.h"
#include "harness/run_program.h"  // BinPath

struct VTerm;
struct VTermScreen;

namespace twtest {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kDefaultTimeoutMs = 5000;

// Colour of a cell as the program selected it: an ANSI palette index
// (0-255), or kDefaultColour when the terminal's default is in effect.
inline constexpr int kDefaultColour = -1;

struct Cell {
  std::string text = " ";  // the character as UTF-8; " " for an empty cell
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  bool conceal = false;
};

// The DOS attribute byte that the cell's colours stand for: ANSI 0-7 map to
// the BIOS order (red and blue swapped), ANSI 8-15 to the bright colours
// 8-15; the default foreground is 7 and the default background 0. A bright
// background (ANSI 8-15) or blink sets bit 7. Bold, reverse, underline and
// conceal are not folded in; check those flags on the Cell.
uint8_t DosAttribute(const Cell& cell);

struct LaunchOptions {
  std::vector<std::string> argv = {};  // argv[0] is the program (searched on PATH)
  std::vector<std::pair<std::string, std::string>> setEnv = {};  // applied last
  std::vector<std::string> unsetEnv = {};
  std::string workDir = {};  // empty: the test's current directory
  int rows = kRows;
  int cols = kCols;
  // The terminal reads UTF-8; false: one byte is one character, and bytes
  // 80h-9Fh are C1 control codes, as on a Latin-1 terminal.
  bool utf8 = true;
  // Keys typed before the program starts: they wait in the terminal's input
  // queue for its first read. Printable characters only, as the terminal's
  // modes when it takes them in are the initial ones or the program's.
  std::string typedAhead = {};
};

class PtySession {
 public:
  PtySession();
  ~PtySession();  // kills a child that is still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts the program. The environment is the test's own, with TERM set to
  // xterm-256color, LC_ALL to C.UTF-8 (LANG and LC_CTYPE removed) and
  // NO_COLOR, COLUMNS and LINES removed, then unsetEnv and setEnv applied.
  // Returns false when the pty cannot be made or a program is still
  // running; a program that cannot be executed exits with 127. After
  // WaitExit the session can start again, on a new terminal.
  bool Start(const LaunchOptions& options);

  // Writes raw bytes to the terminal, as typed keys.
  void Send(std::string_view bytes);

  // Reads whatever the program writes within timeoutMs into the model.
  void Pump(int timeoutMs = 0);

  // Pumps until `text` shows anywhere on the screen (within one row).
  bool WaitForText(std::string_view text, int timeoutMs = kDefaultTimeoutMs);
  // Pumps until `text` shows starting at row/col (0-based).
  bool WaitForTextAt(int row, int col, std::string_view text, int timeoutMs = kDefaultTimeoutMs);
  // Pumps until `text` is nowhere on the screen.
  bool WaitForTextGone(std::string_view text, int timeoutMs = kDefaultTimeoutMs);

  // Pumps until the program sleeps in a wait for a key (ppoll or poll
  // without a time limit, or a read of its standard input) with every key
  // sent before taken in and everything it wrote before on the model: the
  // screen it shows now stays until a key comes. False when it ends first or
  // does not wait in time.
  bool WaitForKeyWait(int timeoutMs = kDefaultTimeoutMs);

  // Waits for the program to end, pumping its output, then drains what is
  // left. Returns the exit code, 128 + signal when it was killed by a
  // signal, or -1 when it did not end in time (it is then killed).
  int WaitExit(int timeoutMs = kDefaultTimeoutMs);
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Sets a new terminal size; the kernel sends SIGWINCH to the program.
  void Resize(int rows, int cols);

  // --- What the screen shows (row and col are 0-based) ---
  Cell CellAt(int row, int col) const;
  std::string Text(int row, int col, int count) const;  // `count` cells as UTF-8
  std::string Row(int row) const;                       // whole row, trailing blanks kept
  std::string ScreenDump() const;                       // every row, right-trimmed, '\n'-separated
  bool ScreenContains(std::string_view text) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreenUsed() const { return altScreenUsed_; }
  int BellCount() const { return bells_; }
  const std::string& RawOutput() const { return raw_; }  // every byte the program wrote

  // Terminal modes: as set up before the program started, and as they are
  // now (tcgetattr on the master reports the slave's modes).
  const termios& InitialTermios() const { return initialTermios_; }
  bool CurrentTermios(termios* out) const;
  // The modes a shell relies on (input, output and local flags, VMIN) are
  // now as they were before the program started.
  bool ModesAsFound() const;

  // libvterm callbacks.
  void OnTermProp(int prop, bool value);
  void OnBell() { ++bells_; }

 private:
  int ReadOnce(int timeoutMs);
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
  void Feed(const char* bytes, size_t len);
  void DeliverSent();
  void AnswerQueries();
  void Drain();

  int master_ = -1;
  pid_t pid_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  ConcealFilter filter_;
  bool cursorVisible_ = true;
  bool altScreenUsed_ = false;
  int bells_ = 0;
  int rows_ = kRows;
  int cols_ = kCols;
  bool outputClosed_ = false;
  std::string raw_;
  termios initialTermios_{};
};

}  // namespace twtest
