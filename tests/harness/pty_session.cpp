#include "harness/pty_session.h"

#include "harness/child_env.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace twtest {
namespace {

using Clock = std::chrono::steady_clock;

int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE || prop == VTERM_PROP_ALTSCREEN) {
    static_cast<PtySession*>(user)->OnTermProp(prop, val->boolean != 0);
  }
  return 1;
}

int Bell(void* user) {
  static_cast<PtySession*>(user)->OnBell();
  return 1;
}

const VTermScreenCallbacks kScreenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = SetTermProp,
    .bell = Bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// ANSI colour index -> DOS colour: the BIOS order has red and blue swapped.
constexpr uint8_t kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t CountCodePoints(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The terminal's own variables are the harness's to set: a program sees
// TERM=xterm-256color, a UTF-8 locale (C.UTF-8 is always there) and no
// NO_COLOR, COLUMNS or LINES unless a test sets them.
std::vector<std::string> SessionEnvironment(const LaunchOptions& options) {
  std::vector<std::string> unset = {"TERM",   "NO_COLOR", "COLUMNS", "LINES",
                                    "LC_ALL", "LC_CTYPE", "LANG"};
  unset.insert(unset.end(), options.unsetEnv.begin(), options.unsetEnv.end());
  std::vector<std::pair<std::string, std::string>> set;
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}) {
    bool overridden = false;
    for (const auto& pair : options.setEnv) overridden = overridden || pair.first == name;
    if (!overridden) set.emplace_back(name, value);
  }
  set.insert(set.end(), options.setEnv.begin(), options.setEnv.end());
  return ChildEnvironment(unset, set);
}

// Whether the process sleeps in a wait for input without a time limit.
// /proc/PID/syscall names the call it sleeps in, with its arguments in hex,
// and reads "running" while it runs. A process that waits for its children
// (twtrace, or a shell that runs the program) sleeps for input when one of
// them does.
bool SleepsWaitingForInput(pid_t pid, int depth = 0) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/syscall");
  long call = -1;
  std::string args[3];
  if (!(in >> call >> args[0] >> args[1] >> args[2])) return false;
  unsigned long long arg[3];
  for (int i = 0; i < 3; ++i) arg[i] = std::strtoull(args[i].c_str(), nullptr, 16);
  switch (call) {
    case SYS_wait4:
    case SYS_waitid: {
      std::ifstream children(proc + "/task/" + std::to_string(pid) + "/children");
      for (pid_t child; depth < 3 && children >> child;)
        if (SleepsWaitingForInput(child, depth + 1)) return true;
      return false;
    }
    case SYS_ppoll:
      return arg[2] == 0;  // no timespec
    case SYS_poll:
      return static_cast<int>(arg[2]) < 0;
    case SYS_read:
      return arg[0] == STDIN_FILENO;
    default:
      return false;
  }
}

}  // namespace

uint8_t DosAttribute(const Cell& cell) {
  auto dos = [](int ansi, uint8_t fallback) -> uint8_t {
    if (ansi < 0 || ansi > 15) return fallback;
    return static_cast<uint8_t>(kAnsiToDos[ansi & 7] | (ansi & 8));
  };
  uint8_t fg = dos(cell.fg, 7);
  uint8_t bg = dos(cell.bg, 0);
  uint8_t attr = static_cast<uint8_t>(((bg & 7) << 4) | fg);
  if ((bg & 8) || cell.blink) attr |= 0x80;
  return attr;
}

PtySession::PtySession() = default;

PtySession::~PtySession() {
  if (pid_ > 0) EndChildGroup(pid_);
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

bool PtySession::Start(const LaunchOptions& options) {
  if (options.argv.empty() || pid_ > 0) return false;
  if (master_ >= 0) {  // the program before has ended: a new terminal, a blank model
    close(master_);
    vterm_free(vt_);
    master_ = -1;
    vt_ = nullptr;
    filter_ = ConcealFilter();
    cursorVisible_ = true;
    altScreenUsed_ = false;
    bells_ = 0;
    outputClosed_ = false;
    raw_.clear();
  }
  rows_ = options.rows;
  cols_ = options.cols;
  winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // Neither end of the terminal may reach a program that another thread
  // starts meanwhile: one that kept the program's side open would keep it
  // from ever reading as closed. login_tty's copies of it lose the flag.
  std::lock_guard<std::mutex> hold(ForkLock());
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return false;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave, &initialTermios_);
  Send(options.typedAhead);

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, options.utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is built before fork: allocating after fork
  // is not safe.
  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = SessionEnvironment(options);
  std::vector<char*> argvC = CStrings(args);
  std::vector<char*> envC = CStrings(env);
  const char* dir = options.workDir.empty() ? nullptr : options.workDir.c_str();

  pid_ = fork();
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(126);
    if (dir != nullptr && chdir(dir) != 0) _exit(126);
    // Every signal at its default action, as a shell starts a program: what
    // the test program ignores (SIGPIPE) is not the program's to inherit.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < 32; ++sig) sigaction(sig, &dfl, nullptr);
    execvpe(argvC[0], argvC.data(), envC.data());
    _exit(127);
  }
  close(slave);
  return pid_ > 0;
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Feed(const char* bytes, size_t len) {
  raw_.append(bytes, len);
  std::string filtered = filter_.Feed(std::string_view(bytes, len));
  vterm_input_write(vt_, filtered.data(), filtered.size());
  AnswerQueries();
}

// libvterm answers terminal queries (cursor position, device attributes)
// into its output buffer; pass them back as a real terminal would.
void PtySession::AnswerQueries() {
  char buf[256];
  size_t n;
  while ((n = vterm_output_read(vt_, buf, sizeof buf)) > 0) Send(std::string_view(buf, n));
}

// Quiet time after which a frame counts as complete.
constexpr int kSettleMs = 30;

// Returns the number of bytes read, 0 when none came in time, -1 once the
// program side of the terminal is closed and everything has been read.
int PtySession::ReadOnce(int timeoutMs) {
  if (outputClosed_ || master_ < 0) return -1;
  pollfd p = {master_, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return 0;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    Feed(buf, static_cast<size_t>(n));
    return static_cast<int>(n);
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  outputClosed_ = true;  // EIO: no process holds the terminal open any more
  return -1;
}

void PtySession::Drain() {
  while (ReadOnce(0) > 0) {
  }
}

void PtySession::Pump(int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int got = ReadOnce(RemainingMs(deadline));
    if (got < 0) return;
    if (got == 0 && RemainingMs(deadline) == 0) return;
  }
}

bool PtySession::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) {
      // The text may have come in the first part of a larger frame: take the
      // rest too, so that the test sees the whole screen.
      while (ReadOnce(kSettleMs) > 0) {
      }
      return true;
    }
    if (RemainingMs(deadline) == 0) return false;
    if (ReadOnce(RemainingMs(deadline)) < 0) return done();
  }
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitUntil([&] { return ScreenContains(text); }, timeoutMs);
}

bool PtySession::WaitForTextAt(int row, int col, std::string_view text, int timeoutMs) {
  int count = static_cast<int>(CountCodePoints(text));
  return WaitUntil([&] { return Text(row, col, count) == text; }, timeoutMs);
}

bool PtySession::WaitForTextGone(std::string_view text, int timeoutMs) {
  return WaitUntil([&] { return !ScreenContains(text); }, timeoutMs);
}

// Bytes written to the terminal reach the program's side through a kernel
// work queue, a moment later. A poll on that side moves them there at once
// and wakes a program waiting for them.
void PtySession::DeliverSent() {
  const int peer = ioctl(master_, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (peer < 0) return;
  pollfd p = {peer, POLLIN, 0};
  poll(&p, 1, 0);
  close(peer);
}

bool PtySession::WaitForKeyWait(int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    DeliverSent();
    // Found asleep, it has written all it will before the next key.
    if (pid_ > 0 && SleepsWaitingForInput(pid_)) {
      Drain();
      return true;
    }
    if (RemainingMs(deadline) == 0 || ReadOnce(std::min(RemainingMs(deadline), 5)) < 0)
      return false;
  }
}

int PtySession::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  while (!(ended = ChildEnded(pid_)) && RemainingMs(deadline) > 0) {
    // Keep reading: a program blocked on a full terminal buffer never ends.
    if (ReadOnce(std::min(RemainingMs(deadline), 10)) < 0) usleep(2000);
  }
  // The program's process group (login_tty made it the leader of a new
  // session) ends with it, background processes it left included.
  const int exitCode = EndChildGroup(pid_);
  pid_ = -1;
  Drain();
  return ended ? exitCode : -1;
}

void PtySession::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
  vterm_set_size(vt_, rows, cols);
}

void PtySession::OnTermProp(int prop, bool value) {
  if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value;
  if (prop == VTERM_PROP_ALTSCREEN && value) altScreenUsed_ = true;
}

// A colour as a palette index; libvterm may hand back RGB for some inputs,
// which is matched against the palette.
static int ColourIndex(VTermScreen* screen, VTermState* state, VTermColor colour, bool isFg) {
  if (isFg ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  for (int i = 0; i < 256; ++i) {
    VTermColor p;
    vterm_state_get_palette_color(state, i, &p);
    vterm_screen_convert_color_to_rgb(screen, &p);
    if (p.rgb.red == colour.rgb.red && p.rgb.green == colour.rgb.green &&
        p.rgb.blue == colour.rgb.blue) {
      return i;
    }
  }
  return 0x1000000 | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

Cell PtySession::CellAt(int row, int col) const {
  Cell cell;
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return cell;
  VTermScreenCell c;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return cell;
  if (c.chars[0] == static_cast<uint32_t>(-1)) {
    cell.text.clear();  // right half of a wide character
  } else if (c.chars[0] != 0) {
    cell.text.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      AppendUtf8(cell.text, c.chars[i]);
    }
  }
  VTermState* state = vterm_obtain_state(vt_);
  cell.fg = ColourIndex(screen_, state, c.fg, true);
  cell.bg = ColourIndex(screen_, state, c.bg, false);
  cell.bold = c.attrs.bold;
  cell.underline = c.attrs.underline != 0;
  cell.reverse = c.attrs.reverse;
  cell.blink = c.attrs.blink;
  cell.conceal = c.attrs.strike;  // see ConcealFilter
  return cell;
}

std::string PtySession::Text(int row, int col, int count) const {
  std::string out;
  for (int i = 0; i < count; ++i) out += CellAt(row, col + i).text;
  return out;
}

std::string PtySession::Row(int row) const {
  return Text(row, 0, cols_);
}

std::string PtySession::ScreenDump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = Row(r);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

bool PtySession::ScreenContains(std::string_view text) const {
  for (int r = 0; r < rows_; ++r) {
    if (Row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

int PtySession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int PtySession::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

bool PtySession::CurrentTermios(termios* out) const {
  return master_ >= 0 && tcgetattr(master_, out) == 0;
}

bool PtySession::ModesAsFound() const {
  termios now{};
  const termios& was = initialTermios_;
  return CurrentTermios(&now) && now.c_iflag == was.c_iflag && now.c_oflag == was.c_oflag &&
         now.c_lflag == was.c_lflag && now.c_cc[VMIN] == was.c_cc[VMIN];
}

}  // namespace twtest
