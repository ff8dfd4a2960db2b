#include "screen/field_editor.h"

#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace {

// One call's editor state. The field's text is not kept here: the screen
// cells are the buffer.
struct Field {
  int w;
  int row;
  int col;
  int pos = 0;        // cursor offset in the field, 0 to w (w: just right of it)
  int cursorCol = 0;  // always col + pos
  bool insertMode = false;
};

bool IsExitKey(uint8_t k) {
  return k == kKeyEnter || k == kKeyCtrlN || k == kKeyCtrlY || k == kKeyEsc ||
         (k >= kKeyF1 && k <= kKeyF10) || k == kKeyUp || k == kKeyPgUp || k == kKeyDown ||
         k == kKeyPgDn;
}

bool IsEmptySpace(char ch) {
  return ch == ' ' || ch == '_';
}

char CellAt(const Field& f, int offset) {
  return ReadCharAt(f.row, f.col + offset);
}
void SetCell(const Field& f, int offset, char ch) {
  PutCharAt(ch, f.row, f.col + offset, kAttrEditing);
}

void MoveTo(Field& f, int pos) {
  f.pos = pos;
  f.cursorCol = f.col + pos;
  KitGotoXY(f.cursorCol + 1, f.row + 1);
}

PString ReadField(const Field& f) {
  PString text;
  for (int i = 0; i < f.w; ++i) text.Append(CellAt(f, i));
  return text;
}

// End measures the cells as they are now, so it follows the edits.
void End(Field& f) {
  int len = TrimRight(ReadField(f)).len;
  MoveTo(f, len >= f.w ? f.w - 1 : len);
}

// On the last cell a character under the cursor is blanked in place; a blank
// there lets Backspace work as everywhere else.
void Backspace(Field& f) {
  if (f.pos == 0) return;
  if (f.pos == f.w - 1 && CellAt(f, f.pos) != ' ') {
    SetCell(f, f.pos, ' ');
    return;
  }
  SetCell(f, f.pos - 1, ' ');
  MoveTo(f, f.pos - 1);
}

void Delete(Field& f) {
  if (f.pos >= f.w) return;
  for (int i = f.pos + 1; i < f.w; ++i) SetCell(f, i - 1, CellAt(f, i));
  SetCell(f, f.w - 1, ' ');
}

void Type(Field& f, char ch) {
  if (f.pos == f.w) {
    KitWrite("\a", 1);  // the field is full
    return;
  }
  if (!f.insertMode) {
    SetCell(f, f.pos, ch);
    MoveTo(f, f.pos + 1);
    return;
  }
  if (!IsEmptySpace(CellAt(f, f.w - 1))) return;  // no room to shift into
  for (int i = f.w - 2; i >= f.pos; --i) SetCell(f, i + 1, CellAt(f, i));
  SetCell(f, f.pos, ch);
  MoveTo(f, f.pos < f.w - 1 ? f.pos + 1 : f.pos);
}

// Acts on one key; true when it ends editing.
bool Act(Field& f, uint8_t k) {
  switch (k) {
    case kKeyEnd:
      End(f);
      break;
    case kKeyHome:
      MoveTo(f, 0);
      break;
    case kKeyLeft:
      f.insertMode = false;
      if (f.pos > 0) MoveTo(f, f.pos - 1);
      break;
    case kKeyRight:
      f.insertMode = false;
      if (f.pos < f.w - 1) MoveTo(f, f.pos + 1);
      break;
    case kKeyBackspace:
      Backspace(f);
      break;
    case kKeyIns:
      f.insertMode = true;
      break;
    case kKeyDel:
      f.insertMode = false;
      Delete(f);
      break;
    default:
      if (IsExitKey(k)) return true;
      if (k >= 32 && k <= 126) Type(f, static_cast<char>(k));
      break;
  }
  return false;
}

}  // namespace

void EditField(PString& text, int w, int row, int col, uint8_t attr, uint8_t& exitKey) {
  Field f{w, row, col};
  PaintAttr(w, row, col, kAttrEditing);
  MoveTo(f, 0);
  uint8_t k;
  do {
    CursorOn();
    k = ReadKeyCode();
  } while (!Act(f, k));
  text = ReadField(f);
  exitKey = k;
  PaintAttr(w, row, col, attr);
  CursorOff();
}
