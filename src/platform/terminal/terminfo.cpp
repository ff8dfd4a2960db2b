#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {
int loadState = 0;  // 0 not tried, 1 loaded, -1 failed
}  // namespace

bool TermInfoLoad() {
  if (loadState == 0) {
    int err = 0;
    // errret is given, so a missing or unknown $TERM returns instead of
    // ending the program.
    loadState = (setupterm(nullptr, STDOUT_FILENO, &err) == OK && err == 1) ? 1 : -1;
  }
  return loadState > 0;
}

const char* TermInfoString(const char* name) {
  if (!TermInfoLoad()) return nullptr;
  const char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

int TermInfoNumber(const char* name) {
  if (!TermInfoLoad()) return -1;
  int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool TermInfoFlag(const char* name) {
  return TermInfoLoad() && tigetflag(name) > 0;
}

const char* TermInfoParams(const char* cap, int a, int b) {
  return tiparm(cap, a, b);
}
