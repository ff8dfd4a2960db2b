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
}  // namespace

void ShowDirectoryField(const PString& value) {
  WriteAt(PadRight(value, kFieldWidth), kFieldRow, kFieldCol, kAttrHighlight);
}

void EditDirectoryField(PString& value, uint8_t& exitKey) {
  EditField(value, kFieldWidth, kFieldRow, kFieldCol, kAttrHighlight, exitKey);
  value = UpperCase(TrimRight(value));
  if (value.last() == '\\') value.Truncate(value.len - 1);
  ShowDirectoryField(value);
}

void ShowMessageLine(const PString& text) {
  WriteAt(PadRight(text, kMessageWidth), kMessageRow, kMessageCol, kAttrHighlight);
}
