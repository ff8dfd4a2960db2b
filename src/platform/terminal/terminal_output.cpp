#include "platform/terminal/terminal_output.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>

#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"

namespace {

// A full redraw of 2000 cells takes about 12 KB with colour changes; a frame
// that still outgrows the buffer is sent in parts.
constexpr int kOutSize = 32768;
char out[kOutSize];
int outLen = 0;

struct Caps {
  const char* cup = nullptr;    // cursor to row, column
  const char* sgr0 = nullptr;   // all attributes off
  const char* setaf = nullptr;  // foreground colour
  const char* setab = nullptr;  // background colour
  const char* bold = nullptr;
  const char* rev = nullptr;
  const char* smul = nullptr;   // underline
  const char* invis = nullptr;  // invisible text
  const char* civis = nullptr;  // hide the cursor
  const char* cnorm = nullptr;  // normal cursor
  const char* clear = nullptr;  // clear the screen, cursor home
  const char* el = nullptr;     // clear to the end of the line
  const char* smacs = nullptr;  // line drawing on
  const char* rmacs = nullptr;  // line drawing off
  const char* enacs = nullptr;  // makes line drawing available
  int colors = 8;
  bool lastCellScrolls = false;
  bool utf8 = true;  // the locale's character set
};
Caps caps;

// For a terminal that is not UTF-8: the byte that shows each VT100
// line-drawing letter while line drawing is on (terminfo acsc), 0 where the
// terminal has none.
char acsByte[128];
bool acsOn = false;

void LoadLineDrawing() {
  const char* acsc = TermInfoString("acsc");
  if (!acsc || !caps.smacs || !caps.rmacs) return;
  for (; acsc[0] && acsc[1]; acsc += 2) {
    uint8_t shown = static_cast<uint8_t>(acsc[1]);
    // A C1 control byte would be taken for a control code; a C0 one is not
    // a glyph either.
    if (acsc[0] > 0 && shown >= 0x20 && shown != 0x7F && (shown < 0x80 || shown >= 0xA0)) {
      acsByte[static_cast<int>(acsc[0])] = static_cast<char>(shown);
    }
  }
}

// BIOS colour order is blue-green-red in bits 0-2, ANSI is red-green-blue:
// swap bits 0 and 2.
constexpr uint8_t kBiosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const char* CapOr(const char* name, const char* fallback) {
  const char* s = TermInfoString(name);
  return s ? s : fallback;
}

void AppendNumber(int n) {
  char digits[12];
  int len = 0;
  do digits[len++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0);
  while (len > 0) OutAppend(&digits[--len], 1);
}

// Foreground (fg true) or background colour 0-15 in ANSI order.
void AppendColor(bool fg, int ansi) {
  const char* cap = fg ? caps.setaf : caps.setab;
  if (cap) {
    OutAppend(TermInfoParams(cap, ansi));
    return;
  }
  OutAppend("\x1B[");  // SGR 30-37 / 40-47, bright 90-97 / 100-107
  AppendNumber((ansi >= 8 ? (fg ? 90 : 100) : (fg ? 30 : 40)) + (ansi & 7));
  OutAppend("m");
}

void AppendColorAttr(uint8_t attr) {
  int fg = kBiosToAnsi[attr & 7];
  int bg = kBiosToAnsi[(attr >> 4) & 7];
  if (attr & 0x08) {
    if (caps.colors >= 16) {
      fg += 8;
    } else if (caps.bold) {
      OutAppend(caps.bold);
    }
  }
  AppendColor(true, fg);
  AppendColor(false, bg);  // the blink bit (7) is ignored
}

// MDA rendering: fg equal to bg is invisible, a light-grey background is
// reverse video, foreground 1 is underlined, bit 3 is bright.
void AppendMonoAttr(uint8_t attr) {
  int fg = attr & 7;
  int bg = (attr >> 4) & 7;
  if (fg == bg) {
    if (caps.invis) OutAppend(caps.invis);
    return;
  }
  if (bg == 7 && caps.rev) OutAppend(caps.rev);
  if (bg != 7 && fg == 1 && caps.smul) OutAppend(caps.smul);
  if ((attr & 0x08) && caps.bold) OutAppend(caps.bold);
}

}  // namespace

void OutLoadCaps() {
  caps.cup = TermInfoString("cup");
  caps.sgr0 = CapOr("sgr0", "\x1B[m");
  caps.setaf = TermInfoString("setaf");
  caps.setab = TermInfoString("setab");
  caps.bold = CapOr("bold", "\x1B[1m");
  caps.rev = CapOr("rev", "\x1B[7m");
  caps.smul = CapOr("smul", "\x1B[4m");
  caps.invis = TermInfoString("invis");
  caps.civis = CapOr("civis", "\x1B[?25l");
  caps.cnorm = CapOr("cnorm", "\x1B[?25h");
  caps.clear = CapOr("clear", "\x1B[H\x1B[2J");
  caps.el = CapOr("el", "\x1B[K");
  caps.smacs = TermInfoString("smacs");
  caps.rmacs = TermInfoString("rmacs");
  caps.enacs = TermInfoString("enacs");
  int colors = TermInfoNumber("colors");
  caps.colors = colors < 0 ? 8 : colors;
  caps.lastCellScrolls = TermInfoFlag("am") && !TermInfoFlag("xenl");
  // The character set is read once, then the locale goes back to "C", so
  // nothing else in the program changes with it.
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const char* utf8 = "UTF-8";  // compared by hand: strcmp would be one import more
  while (*codeset && *codeset == *utf8) ++codeset, ++utf8;
  caps.utf8 = *codeset == *utf8;
  setlocale(LC_CTYPE, "C");
  if (!caps.utf8) LoadLineDrawing();
}

bool TerminalCanPlaceCursor() {
  return caps.cup || !TermInfoLoad();
}

bool OutLastCellScrolls() {
  return caps.lastCellScrolls;
}

void OutAppend(const char* s, int n) {
  while (n > 0) {
    if (outLen == kOutSize) OutFlush();
    int part = n < kOutSize - outLen ? n : kOutSize - outLen;
    memcpy(out + outLen, s, static_cast<size_t>(part));
    outLen += part;
    s += part;
    n -= part;
  }
}

// Terminfo strings may carry padding ("$<5>", "$<2*/>"): a delay that slow
// terminals of old needed, never text. It is left out; terminals today keep
// up, and those that do not use flow control.
void OutAppend(const char* s) {
  for (; s && *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      while (s[1] && *s != '>') ++s;
      continue;
    }
    OutAppend(s, 1);
  }
}

void OutCursorTo(int row, int col) {
  if (caps.cup) {
    OutAppend(TermInfoParams(caps.cup, row, col));
    return;
  }
  OutAppend("\x1B[");  // CUP, 1-based
  AppendNumber(row + 1);
  OutAppend(";");
  AppendNumber(col + 1);
  OutAppend("H");
}

void OutAttr(uint8_t attr, bool mono) {
  OutResetAttr();
  if (mono) {
    AppendMonoAttr(attr);
  } else {
    AppendColorAttr(attr);
  }
}

void OutReverse() {
  OutResetAttr();
  OutAppend(caps.rev);
}

void OutResetAttr() {
  if (!caps.utf8) OutAppend(caps.rmacs);  // so line drawing is known to be off
  acsOn = false;
  OutAppend(caps.sgr0);
}

void OutCursorVisible(bool visible) {
  OutAppend(visible ? caps.cnorm : caps.civis);
}

void OutClearScreen() {
  if (!caps.utf8) OutAppend(caps.enacs);
  OutAppend(caps.clear);
}

void OutClearToEnd() {
  OutAppend(caps.el);
}

void OutChar(uint8_t ch, bool blank) {
  char shown[3];
  if (blank) ch = ' ';
  if (caps.utf8) {
    OutAppend(shown, Cp437ToUtf8(ch, shown));
    return;
  }
  // Lines and blocks in line drawing where the terminal has them, all else
  // as ASCII: no byte of 80h or above, so no C1 control code either.
  shown[0] = acsByte[static_cast<uint8_t>(Cp437AcsLetter(ch))];
  if (shown[0] != 0 && !acsOn) OutAppend(caps.smacs);
  if (shown[0] == 0 && acsOn) OutAppend(caps.rmacs);
  acsOn = shown[0] != 0;
  if (!acsOn) shown[0] = Cp437ToAscii(ch);
  OutAppend(shown, 1);
}

bool OutBlankInMono(uint8_t attr) {
  return (attr & 7) == ((attr >> 4) & 7) && !caps.invis;
}

void OutFlush() {
  const char* p = out;
  int left = outLen;
  outLen = 0;
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing more to show
    p += n;
    left -= static_cast<int>(n);
  }
}

int OutTake(char* dst, int cap) {
  int n = outLen < cap ? outLen : cap;
  memcpy(dst, out, static_cast<size_t>(n));
  outLen = 0;
  return n;
}
