// The terminal's input: the key strings its description knows, and reading
// what it sends.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_internal.h"
#include "platform/terminal/terminfo.h"

// Setup pairs terminfo's key strings with scan codes for the key decoder; later reads hand over
// raw bytes undecoded, so one key's sequence may arrive split over two calls.
void InputLearnTerminalKeys() {
  struct KeyCap {
    // Six bytes just hold "kcuu1" and its terminating zero.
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

int TerminalRead(char* buf, int cap, int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  // 1500 ms becomes 1 s and 500000000 ns; a negative timeout leaves negative fields, so null is
  // passed instead.
  struct timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int ready = SessionPoll(&p, timeoutMs < 0 ? nullptr : &limit);
  if (ready <= 0) return ready;
  ssize_t n = read(STDIN_FILENO, buf, static_cast<size_t>(cap));
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  // End of input (a read of 0 bytes) lands here too, kept distinct from the 0 of a timeout.
  return -1;
}
