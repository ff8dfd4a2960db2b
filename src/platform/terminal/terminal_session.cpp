// The terminal session: taking over the terminal (raw mode), taking it back
// after a child, restoring it on every way out (signals included), giving it
// back while the run is suspended (Ctrl-Z).
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_internal.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminfo.h"

namespace {

struct termios original;  // the modes as found
struct termios rawModes;  // the modes while the terminal is ours
bool haveOriginal = false;
volatile sig_atomic_t active = 0;  // the terminal is ours (raw mode, our screen)

// Bytes a signal that ends or suspends the run writes: cancel any half-sent
// sequence, attributes off, cursor visible, on the line below the picture
// (or on the small terminal's notice row, cleared). Built in the main flow,
// because a handler may only call async-signal-safe functions.
char signalRestore[256];
volatile sig_atomic_t signalRestoreLen = 0;
// Set by the SIGWINCH handler and taken by the next presentation: a flag, so
// that a presentation (one per chunk of a file written) makes no system call
// to learn of a resize.
volatile sig_atomic_t resized = 0;

sigset_t maskAsFound;
sigset_t resizeOnly;  // SIGWINCH alone

void OnResize(int) {
  resized = 1;
}

void GiveBack() {
  if (active) {
    ssize_t ignored = write(STDOUT_FILENO, signalRestore, static_cast<size_t>(signalRestoreLen));
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSANOW, &original);
  }
}

// A line on what the stop left, once the terminal is the shell's again:
// which one, the disk says (lstat is async-signal-safe, and imported
// already).
const char* volatile stopWithout = nullptr;
const char* volatile stopRecord = nullptr;
const char* volatile stopWith = nullptr;

void OnFatalSignal(int) {
  if (active) {
    GiveBack();
    const char* record = stopRecord;
    struct stat st;
    const char* note = record && lstat(record, &st) == 0 ? stopWith : stopWithout;
    if (note) SayWrapped(note, static_cast<int>(strlen(note)));
  }
  _exit(200);
}

// A write past the file-size limit then fails with EFBIG, and the run
// reports it as it reports a full disk. A handler rather than SIG_IGN, so
// that exec gives the programs the run starts the default action back.
void OnFileTooLarge(int) {}

// Signal sets by hand (glibc's layout: signal n is bit n-1 of the first
// word): the imported sigemptyset, sigaddset and sigdelset cost ~200 bytes.
void Mark(sigset_t* set, int sig, bool on) {
  unsigned long bit = 1UL << (sig - 1);
  set->__val[0] = on ? set->__val[0] | bit : set->__val[0] & ~bit;
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;  // the mask empty, as memset left it
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// After fg (or any SIGCONT): the terminal is ours again, and the next
// presentation draws everything anew, at the terminal's size now.
void OnContinue(int) {
  if (active) {
    int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    resized = 1;
    errno = savedErrno;
  }
}

// Ctrl-Z: the terminal goes back to the shell as found, then the run stops
// as the signal's default action stops it.
void OnSuspend(int sig) {
  int savedErrno = errno;
  GiveBack();
  Handle(sig, SIG_DFL, 0);
  sigset_t stop{};
  Mark(&stop, sig, true);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(sig);  // stopped here until SIGCONT
  Handle(sig, OnSuspend, SA_RESTART);
  // Without a shell to resume it (the process group is orphaned) the run
  // never stopped: it takes the terminal back at once.
  OnContinue(sig);
  errno = savedErrno;
}

// SA_RESTART: a resize may come during any read, write or wait for a child,
// and none of those should fail for it. The wait for a key (ppoll) is never
// restarted, whatever the flag, so a resize still ends it.
void WatchResize() {
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Mark(&resizeOnly, SIGWINCH, true);
  // Unblocked even when the parent left it blocked, or no flag would be set.
  sigprocmask(SIG_UNBLOCK, &resizeOnly, &maskAsFound);
}

// Raw mode: every key reaches the installer as typed, as DOS function 07h
// reads it, except the job-control keys: Ctrl-C, Ctrl-\ and Ctrl-Z (as the
// user's stty has them) act as everywhere else, through their signals.
void EnterRawMode() {
  struct termios raw = original;
  raw.c_iflag &= ~(BRKINT      // a break is no SIGINT
                   | ICRNL     // Enter stays CR (0Dh)
                   | INPCK     // no parity checking
                   | ISTRIP    // keep the eighth bit: UTF-8 input
                   | IXON);    // Ctrl-S and Ctrl-Q are keys, not flow control
  raw.c_oflag &= ~OPOST;       // bytes go out as written; the presenter places the cursor itself
  raw.c_cflag |= CS8;          // eight-bit characters
  raw.c_lflag &= ~(ECHO        // the installer shows keys itself
                   | ICANON    // byte by byte, not line by line
                   | IEXTEN);  // Ctrl-V is a key
  raw.c_cc[VMIN] = 1;          // a read waits for one byte
  raw.c_cc[VTIME] = 0;         // and for no timer
  rawModes = raw;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

}  // namespace

void TerminalSetStopNotes(const char* withoutRecord, const char* record, const char* withRecord) {
  stopWithout = withoutRecord;
  stopRecord = record;
  stopWith = withRecord;
}

bool SessionTakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

// A resize (or a return from Ctrl-Z) that comes after the last presentation
// took the flag, and before the wait starts, must still end the wait: the
// signals that set the flag stay blocked from the test of the flag until
// ppoll unblocks them, atomically, for the wait alone.
int SessionPoll(struct pollfd* p, const struct timespec* limit) {
  int ready = 0;
  if (!active) {
    ready = ppoll(p, 1, limit, nullptr);
  } else {
    sigset_t flagging = resizeOnly;
    Mark(&flagging, SIGTSTP, true);
    Mark(&flagging, SIGCONT, true);
    sigset_t outside;
    sigprocmask(SIG_BLOCK, &flagging, &outside);
    if (!resized) {
      sigset_t inWait = outside;
      Mark(&inWait, SIGWINCH, false);
      Mark(&inWait, SIGTSTP, false);
      Mark(&inWait, SIGCONT, false);
      ready = ppoll(p, 1, limit, &inWait);
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);  // leaves errno as ppoll set it
  }
  return ready < 0 && errno == EINTR ? 0 : ready;
}

void SessionPrepareSignalRestore(int row, int noticeRows) {
  OutAppend("\x18");  // CAN: ends an escape sequence the signal cut short
  OutResetAttr();
  OutCursorVisible(true);
  if (noticeRows) {
    ClearNotice();
    OutCursorTo(row, 0);
  } else {
    OutCursorTo(row, 0);
    OutAppend("\r\n");
  }
  signalRestoreLen = 0;
  signalRestoreLen = OutTake(signalRestore, sizeof signalRestore);
}

// isatty is tcgetattr succeeding; tcgetattr itself, imported anyway, spares
// the import of isatty (~65 bytes).
static bool IsTerminal(int fd) {
  struct termios modes;
  return tcgetattr(fd, &modes) == 0;
}

bool TerminalIsTty() {
  return IsTerminal(STDIN_FILENO) && IsTerminal(STDOUT_FILENO);
}

void TerminalSetup() {
  TermInfoLoad();
  OutLoadCaps();
  InputLearnTerminalKeys();
  PresenterSetup();
  haveOriginal = tcgetattr(STDIN_FILENO, &original) == 0;
  // Every signal whose default action ends the program. Left alone: those
  // that cannot be caught, that stop or continue it, or that it ignores by
  // default. A signal the run was started with ignored stays ignored, for
  // the run and for the programs it starts, as the parent meant it: SIGHUP
  // under nohup, SIGINT and SIGQUIT in a background job, SIGTSTP without
  // job control (Ctrl-Z then stays without effect).
  constexpr uint32_t kNotFatal = 1u << SIGKILL | 1u << SIGSTOP | 1u << SIGCHLD | 1u << SIGCONT |
                                 1u << SIGTTIN | 1u << SIGTTOU | 1u << SIGURG | 1u << SIGWINCH;
  for (int sig = 1; sig < NSIG; ++sig) {  // the C library's reserved ones refuse
    struct sigaction asFound;
    if ((sig < 32 && kNotFatal >> sig & 1) || sigaction(sig, nullptr, &asFound) != 0 ||
        asFound.sa_handler == SIG_IGN)
      continue;
    if (sig == SIGTSTP)
      Handle(sig, OnSuspend, SA_RESTART);
    else
      Handle(sig, sig == SIGXFSZ ? OnFileTooLarge : OnFatalSignal, 0);
  }
  // SA_RESTART, as for a resize: reads, writes and waits for a child go on
  // after a suspension; the wait for a key ends, so the screen is redrawn.
  Handle(SIGCONT, OnContinue, SA_RESTART);
}

void TerminalTakeOver() {
  if (active || !haveOriginal) return;
  EnterRawMode();
  active = 1;  // from here on a signal restores the modes
  WatchResize();
  PresenterRestartScreen();
}

bool TerminalActive() {
  return active != 0;
}

void TerminalInvalidate() {
  if (!active) return;
  // A child may have changed the modes or the screen: set both anew.
  EnterRawMode();
  PresenterClearScreen();
}

void TerminalRestore() {
  if (active) {
    PresenterLeave();
    OutResetAttr();
    OutCursorVisible(true);  // the shell's cursor, however the last screen had it
    OutFlush();
    // Modes first, then the flag: a signal between the two restores the
    // modes once more, never not at all.
    tcsetattr(STDIN_FILENO, TCSANOW, &original);  // TCSAFLUSH would drop typed-ahead keys
    active = 0;                                   // from here on a signal leaves the terminal alone
    sigprocmask(SIG_SETMASK, &maskAsFound, nullptr);
  }
}
