// Text outside the screens (the one-line messages on standard error, the
// notice of a small terminal) broken between words at the window's width,
// so that no word is cut and no line runs past the edge. Async-signal-safe:
// the line a signal leaves is written from its handler.
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_internal.h"

int FitLine(const char* text, int len, int room, int width) {
  int fit = 0;  // the end of the last word that fits
  for (int i = 0; i <= len && i <= room; ++i)
    if (i == len || text[i] == ' ') fit = i;
  // A word longer than a whole line is cut where the line ends.
  if (fit == 0 && room >= width) fit = len < width ? len : width;
  return fit;
}

int TerminalWidth() {
  struct winsize ws;
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
}

namespace {

void Put(const char* text, int len) {
  ssize_t ignored = write(STDERR_FILENO, text, static_cast<size_t>(len));
  (void)ignored;
}

int column = 0;  // where the last write left the line

void NewLine() {
  Put("\n", 1);
  column = 0;
}

}  // namespace

void SayWrapped(const char* text, int len) {
  const int width = TerminalWidth();
  for (int i = 0; i < len;) {
    int end = i;  // the end of the line
    while (end < len && text[end] != '\n' && text[end] != '\r') ++end;
    if (end == i) {  // CR is left out
      if (text[i++] == '\n') NewLine();
      continue;
    }
    const int n = width > 0 ? FitLine(text + i, end - i, width - column, width) : end - i;
    Put(text + i, n);
    column += n;
    i += n;
    if (i < end) {  // the rest goes on the next line, without the blanks
      NewLine();
      while (i < end && text[i] == ' ') ++i;
    }
  }
}
