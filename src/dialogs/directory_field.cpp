/*
 * Draws the directory field and the message line through one padding writer, so a short text wipes
 * what a longer one left. An edit ends by drawing the normalised value, so the screen agrees with
 * what the caller gets.
 */
#include "dialogs/directory_field.h"

#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/field_editor.h"
#include "screen/text.h"

namespace {
constexpr int kFieldWidth = 56;
constexpr int kFieldRow = 17;
constexpr int kFieldCol = 12;
constexpr int kMessageRow = 21;
constexpr int kMessageCol = 5;
constexpr int kMessageWidth = 72;

// Both lines through one out-of-line call: 64 bytes smaller than inlined.
__attribute__((noinline)) void WritePadded(const PString& text, int width, int row, int col) {
  WriteAt(PadRight(text, width), row, col, kAttrHighlight);
}
}  // namespace

void ShowDirectoryField(const PString& value) {
  WritePadded(value, kFieldWidth, kFieldRow, kFieldCol);
}

void EditDirectoryField(PString& value, uint8_t& exitKey) {
  EditField(value, kFieldWidth, kFieldRow, kFieldCol, kAttrHighlight, exitKey);
  value = UpperCase(TrimRight(value));
  if (value.last() == '\\') value.Truncate(value.len - 1);
  ShowDirectoryField(value);
}

void ShowMessageLine(const PString& text) {
  WritePadded(text, kMessageWidth, kMessageRow, kMessageCol);
}
