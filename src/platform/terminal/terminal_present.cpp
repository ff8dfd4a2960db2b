// The changed-cell presenter: brings the terminal up to date with video
// memory, sending only the cells that changed, and starts anew when the
// terminal is resized. A terminal smaller than the screen shows the
// picture's top-left part and, on its bottom row, a notice of the size.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/screen_size.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_internal.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminfo.h"

namespace {

constexpr int kCellBytes = kScreenRows * kScreenCols * 2;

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
bool noticeShown = false;
// The notice of a small terminal, and the rows it takes at the bottom: none
// on a terminal of the screen's size.
char notice[100];
int noticeLen = 0;
int noticeRows = 0;

bool TooSmall() {
  return termRows < kScreenRows || termCols < kScreenCols;
}

char* PutNumber(char* p, int n) {
  if (n >= 10) p = PutNumber(p, n / 10);
  *p = static_cast<char>('0' + n % 10);
  return p + 1;
}

// The notice's lines, broken between words at the terminal's width (less
// the bottom-right cell where writing it would scroll), in reverse video
// when drawn. Returns the rows it takes, the bottom ones of the terminal.
int LayOutNotice(bool draw) {
  const int width = termCols - (OutLastCellScrolls() ? 1 : 0);
  int rows = 0;
  for (int at = 0; width > 0 && at < noticeLen && rows < termRows; ++rows) {
    const int n = FitLine(notice + at, noticeLen - at, width, width);
    if (draw) {
      OutCursorTo(termRows - noticeRows + rows, 0);
      for (int i = 0; i < width; ++i) OutAppend(i < n ? notice + at + i : " ", 1);
    }
    at += n;
    while (at < noticeLen && notice[at] == ' ') ++at;
  }
  return rows;
}

void ReadSize() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    termRows = ws.ws_row;
    termCols = ws.ws_col;
  }
  char* p = notice;
  auto put = [&p](const char* s) {
    while (*s) *p++ = *s++;
  };
  put("Tarnwick Install needs 80x25, has ");
  p = PutNumber(p, termCols % 10000);
  *p++ = 'x';
  p = PutNumber(p, termRows % 10000);
  put(": enlarge the window. Keys still work.");
  noticeLen = static_cast<int>(p - notice);
  noticeRows = TooSmall() ? LayOutNotice(false) : 0;
}

// The picture's rows on the terminal: all of them, or those that fit above
// the notice.
int Rows() {
  int fit = termRows - noticeRows;
  return fit < kScreenRows ? fit : kScreenRows;
}
int Cols() {
  return termCols < kScreenCols ? termCols : kScreenCols;
}

void ForgetTerminalState() {
  shownValid = false;
  noticeShown = false;
  termRow = termCol = -1;
  termAttr = -1;
  cursorShown = -1;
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
}

void ShowNotice() {
  OutReverse();
  LayOutNotice(true);
  OutResetAttr();
  termAttr = termRow = termCol = -1;
  noticeShown = true;
}

}  // namespace

void PresenterSetup() {
  monochrome = TerminalMonochrome();
}

void PresenterClearScreen() {
  ForgetTerminalState();
  OutResetAttr();
  OutClearScreen();
  OutFlush();
}

void PresenterRestartScreen() {
  ReadSize();
  PresenterClearScreen();
  // A signal leaves the cursor below the picture, or on the notice's first
  // row, the notice cleared.
  SessionPrepareSignalRestore(noticeRows ? termRows - noticeRows : Rows() - 1, noticeRows);
}

void ClearNotice() {
  for (int row = termRows - noticeRows; row < termRows; ++row) {
    OutCursorTo(row, 0);
    OutClearToEnd();
  }
}

void PresenterLeave() {
  if (!noticeShown) return;
  OutResetAttr();
  ClearNotice();
  OutCursorTo(termRow, termCol);
  noticeShown = false;
}

bool TerminalMonochrome() {
  const char* noColor = getenv("NO_COLOR");
  if (noColor && noColor[0]) return true;
  // A known terminal without the colors capability has no colour at all; an
  // unknown one is taken to speak ANSI colour.
  return TermInfoLoad() && TermInfoNumber("colors") < 8;
}

void TerminalPresent(const uint8_t* cells, int row, int col, bool cursorVisible) {
  if (!TerminalActive()) return;
  if (SessionTakeResize()) PresenterRestartScreen();
  int cr = row < Rows() ? row : Rows() - 1;
  int cc = col < Cols() ? col : Cols() - 1;
  if (cr < 0) cr = 0;  // a terminal of one row holds only the notice
  // Nothing to send. While the files are written that is nearly every time:
  // only a chunk that grows the bar changes the screen, 57 of the 24,415
  // chunks of a 400 MB release.
  if (shownValid && termRow == cr && termCol == cc && cursorShown == cursorVisible &&
      memcmp(cells, shown, kCellBytes) == 0) {
    return;
  }
  for (int r = 0; r < Rows(); ++r) {
    for (int c = 0; c < Cols(); ++c) PresentCell(cells, r, c);
  }
  // Cells the terminal cannot show (past its size, or the bottom-right one
  // where writing would scroll) count as shown too: they stay unshown until
  // a resize, which redraws everything.
  memcpy(shown, cells, kCellBytes);
  shownValid = true;
  if (TooSmall() && !noticeShown) ShowNotice();
  if (termRow != cr || termCol != cc) OutCursorTo(cr, cc);
  termRow = cr;
  termCol = cc;
  if (cursorShown != static_cast<int>(cursorVisible)) OutCursorVisible(cursorVisible);
  cursorShown = cursorVisible;
  OutFlush();
}

void TerminalBell() {
  if (!TerminalActive()) return;
  OutAppend("\a");
  OutFlush();
}
