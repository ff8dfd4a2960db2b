#include "screen/help_line.h"

#include <cstring>

#include "platform/kit.h"
#include "screen/text.h"

namespace {

constexpr char kToggle = 0x01;
constexpr int kHelpWidth = 68;  // columns 0-67; the product name owns the rest of row 0
// Hardware attributes, the same on both adapters: cyan text, yellow keys.
constexpr uint8_t kHelpTable[4] = {3, 14, 3, 14};
constexpr uint8_t kBlankAttr = 7;

}  // namespace

void ShowHelpLine(const char* text) {
  int len = static_cast<int>(strlen(text));
  KitHighlightWrite(text, len, 1, 1, kHelpTable);
  int visible = len;
  for (int i = 0; i < len; ++i) {
    if (text[i] == kToggle) --visible;
  }
  PString blanks = RepeatChar(' ', kHelpWidth - visible);
  KitDirectWrite(blanks.text, blanks.len, 1, visible + 1, kBlankAttr);
}
