#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/kit.h"
#include "platform/terminal_output.h"
#include "platform/terminfo.h"
#include "platform/video.h"

namespace {

constexpr int kCellBytes = kScreenRows * kScreenCols * 2;
constexpr int kStuffMax = 16;  // the BIOS type-ahead buffer holds 16 keys

struct termios original;  // the modes as found
bool haveOriginal = false;
volatile sig_atomic_t active = 0;  // the terminal is ours (raw mode, our screen)

// What the terminal shows now, so a presentation sends only changed cells.
uint8_t shown[kCellBytes];
bool shownValid = false;
int termRows = kScreenRows;
int termCols = kScreenCols;
int termRow = -1;  // where the terminal cursor is; -1 unknown
int termCol = -1;
int termAttr = -1;     // attribute in effect; -1 unknown
int cursorShown = -1;  // visibility as last sent; -1 unknown
bool monochrome = false;

char stuffed[kStuffMax];
int stuffedCount = 0;

// Bytes the fatal-signal handler writes: cancel any half-sent sequence,
// attributes off, cursor visible, on the line below the screen. Built in the
// main flow, because the handler may only call async-signal-safe functions.
char signalRestore[256];
volatile sig_atomic_t signalRestoreLen = 0;
volatile sig_atomic_t resized = 0;

// While the terminal is ours, SIGWINCH stays blocked except inside the wait
// for input (ppoll), so a resize that comes between a presentation and the
// wait still wakes it.
sigset_t maskAsFound;
sigset_t maskInWait;  // maskAsFound without SIGWINCH

void OnResize(int) {
  resized = 1;
}

void OnFatalSignal(int) {
  if (active) {
    ssize_t ignored = write(STDOUT_FILENO, signalRestore, static_cast<size_t>(signalRestoreLen));
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSANOW, &original);
  }
  _exit(200);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a resize wakes a blocked key wait
  sigaction(sig, &sa, nullptr);
}

void WatchResize() {
  Handle(SIGWINCH, OnResize);
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &maskAsFound);
  maskInWait = maskAsFound;
  sigdelset(&maskInWait, SIGWINCH);
}

// A resize while no key is awaited (the progress screen) stays pending
// under the mask; take it here so the next presentation fits the terminal.
bool TakePendingResize() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGWINCH)) return false;
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  const struct timespec noWait = {0, 0};
  sigtimedwait(&winch, nullptr, &noWait);
  return true;
}

void ReadSize() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    termRows = ws.ws_row;
    termCols = ws.ws_col;
  }
}

int Rows() {
  return termRows < kScreenRows ? termRows : kScreenRows;
}
int Cols() {
  return termCols < kScreenCols ? termCols : kScreenCols;
}

void BuildSignalRestore() {
  OutAppend("\x18");  // CAN: ends an escape sequence the signal cut short
  OutResetAttr();
  OutCursorVisible(true);
  OutCursorTo(Rows() - 1, 0);
  OutAppend("\r\n");
  signalRestoreLen = 0;
  signalRestoreLen = OutTake(signalRestore, sizeof signalRestore);
}

// Raw mode: every key reaches the installer as typed, as DOS function 07h
// reads it.
void EnterRawMode() {
  struct termios raw = original;
  raw.c_iflag &= ~(BRKINT    // a break is no SIGINT
                   | ICRNL   // Enter stays CR (0Dh)
                   | INPCK   // no parity checking
                   | ISTRIP  // keep the eighth bit: UTF-8 input
                   | IXON);  // Ctrl-S and Ctrl-Q are keys, not flow control
  raw.c_oflag &= ~OPOST;     // bytes go out as written; the presenter places the cursor itself
  raw.c_cflag |= CS8;        // eight-bit characters
  raw.c_lflag &= ~(ECHO      // the installer shows keys itself
                   | ICANON  // byte by byte, not line by line
                   | IEXTEN  // Ctrl-V is a key
                   | ISIG);  // Ctrl-C and Ctrl-Z are keys, not signals
  raw.c_cc[VMIN] = 1;        // a read waits for one byte
  raw.c_cc[VTIME] = 0;       // and for no timer
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void ForgetTerminalState() {
  shownValid = false;
  termRow = termCol = -1;
  termAttr = -1;
  cursorShown = -1;
}

void HandleResize() {
  resized = 0;
  ReadSize();
  OutResetAttr();
  OutClearScreen();
  ForgetTerminalState();
  OutFlush();
  BuildSignalRestore();
}

void PresentCell(const uint8_t* cells, int row, int col) {
  int at = (row * kScreenCols + col) * 2;
  uint8_t ch = cells[at];
  uint8_t attr = cells[at + 1];
  if (shownValid && shown[at] == ch && shown[at + 1] == attr) return;
  // Writing the terminal's bottom-right cell would scroll the whole screen.
  if (row == termRows - 1 && col == termCols - 1 && OutLastCellScrolls()) return;
  if (termRow != row || termCol != col) OutCursorTo(row, col);
  if (termAttr != attr) OutAttr(attr, monochrome);
  OutChar(ch, monochrome && OutBlankInMono(attr));
  termAttr = attr;
  termRow = row;
  termCol = col + 1;
  // After the last column the cursor may wait for a wrap: place it anew.
  if (termCol >= termCols) termRow = termCol = -1;
  shown[at] = ch;
  shown[at + 1] = attr;
}

void PushStuffedKeys() {
  if (stuffedCount == 0 || !haveOriginal) return;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  int tty = fd >= 0 ? fd : STDIN_FILENO;
  // Without echo, so the keys do not show up at the cursor before the shell
  // reads them; the shell echoes them itself.
  struct termios quiet = original;
  quiet.c_lflag &= ~ECHO;
  tcsetattr(tty, TCSANOW, &quiet);
  for (int i = 0; i < stuffedCount; ++i) {
    ioctl(tty, TIOCSTI, &stuffed[i]);  // a refusal drops the key, as a full buffer would
  }
  tcsetattr(tty, TCSANOW, &original);
  stuffedCount = 0;
  if (fd >= 0) close(fd);
}

// The terminal's own key strings, for keys its description knows.
void AddTermInfoKeys() {
  struct KeyCap {
    char name[6];  // in place rather than pointed to: a smaller table
    uint8_t scan;
  };
  static constexpr KeyCap kKeyCaps[] = {
      {"kf1", 0x3B},       {"kf2", 0x3C},        {"kf3", 0x3D},        {"kf4", 0x3E},
      {"kf5", 0x3F},       {"kf6", 0x40},        {"kf7", 0x41},        {"kf8", 0x42},
      {"kf9", 0x43},       {"kf10", kScanF10},   {"khome", kScanHome}, {"kend", kScanEnd},
      {"kich1", kScanIns}, {"kdch1", kScanDel},  {"kpp", kScanPgUp},   {"knp", kScanPgDn},
      {"kcuu1", kScanUp},  {"kcud1", kScanDown}, {"kcub1", kScanLeft}, {"kcuf1", kScanRight},
  };
  for (const KeyCap& k : kKeyCaps) KeyboardAddSequence(TermInfoString(k.name), k.scan);
}

}  // namespace

bool TerminalIsTty() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void TerminalSetup() {
  TermInfoLoad();
  OutLoadCaps();
  AddTermInfoKeys();
  monochrome = TerminalMonochrome();
  haveOriginal = tcgetattr(STDIN_FILENO, &original) == 0;
  Handle(SIGINT, OnFatalSignal);
  Handle(SIGTERM, OnFatalSignal);
  Handle(SIGHUP, OnFatalSignal);
}

bool TerminalMonochrome() {
  const char* noColor = getenv("NO_COLOR");
  if (noColor && noColor[0]) return true;
  // A known terminal without the colors capability has no colour at all; an
  // unknown one is taken to speak ANSI colour.
  return TermInfoLoad() && TermInfoNumber("colors") < 8;
}

void TerminalTakeOver() {
  if (active || !haveOriginal) return;
  EnterRawMode();
  active = 1;  // from here on a signal restores the modes
  ReadSize();
  WatchResize();
  OutResetAttr();
  OutClearScreen();
  ForgetTerminalState();
  OutFlush();
  BuildSignalRestore();
}

bool TerminalActive() {
  return active != 0;
}

void TerminalPresent(const uint8_t* cells, int row, int col, bool cursorVisible) {
  if (!active) return;
  if (resized || TakePendingResize()) HandleResize();
  for (int r = 0; r < Rows(); ++r) {
    for (int c = 0; c < Cols(); ++c) PresentCell(cells, r, c);
  }
  shownValid = true;
  int cr = row < Rows() ? row : Rows() - 1;
  int cc = col < Cols() ? col : Cols() - 1;
  if (termRow != cr || termCol != cc) OutCursorTo(cr, cc);
  termRow = cr;
  termCol = cc;
  if (cursorShown != static_cast<int>(cursorVisible)) OutCursorVisible(cursorVisible);
  cursorShown = cursorVisible;
  OutFlush();
}

void TerminalInvalidate() {
  if (!active) return;
  // A child may have changed the modes or the screen: set both anew.
  EnterRawMode();
  ForgetTerminalState();
  OutResetAttr();
  OutClearScreen();
  OutFlush();
}

void TerminalBell() {
  if (!active) return;
  OutAppend("\a");
  OutFlush();
}

int TerminalRead(char* buf, int cap, int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  struct timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  // Without a mask (the terminal not yet ours) ppoll waits as poll does.
  int ready = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, active ? &maskInWait : nullptr);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  ssize_t n = read(STDIN_FILENO, buf, static_cast<size_t>(cap));
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

void TerminalStuffKeys(const char* text) {
  for (; *text && stuffedCount < kStuffMax; ++text) stuffed[stuffedCount++] = *text;
}

void TerminalRestore() {
  if (active) {
    KitPresent();  // the last screen stays, the cursor on the kit cursor
    OutResetAttr();
    OutFlush();
    active = 0;                                   // from here on a signal leaves the terminal alone
    tcsetattr(STDIN_FILENO, TCSANOW, &original);  // TCSAFLUSH would drop typed-ahead keys
    sigprocmask(SIG_SETMASK, &maskAsFound, nullptr);
  }
  PushStuffedKeys();
}
