#include "dialogs/title_screen.h"

#include "dialogs/edition_texts.h"
#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace {

constexpr int kTitleWords = 139;  // 139 x 14 characters fill rows 0 to 23 and part of 24

// A small generator with a fixed start state: every run draws the same
// colours. xorshift32.
uint32_t randomState = 0x2545F491u;

int RandomColor() {
  randomState ^= randomState << 13;
  randomState ^= randomState >> 17;
  randomState ^= randomState << 5;
  return static_cast<int>(randomState >> 28);  // 0 to 15
}

// Neither black nor dark grey, which would vanish on the black background.
uint8_t TitleColor() {
  int c;
  do c = RandomColor();
  while (c == 0 || c == 8);
  return static_cast<uint8_t>(c);
}

void FillTitle() {
  for (int i = 0; i < kTitleWords; ++i) {
    KitSetTextColor(TitleColor());
    KitWrite("*INSTALLATION*");
  }
}

// Out of line for its three calls: 220 bytes smaller than inlined.
__attribute__((noinline)) PString Centered(const char* text, int width) {
  return CenterText(PadRight(text, width));
}

void PanelWrite(const PString& text, int row, int col, uint8_t attr) {
  KitDirectWrite(text.text, text.len, row, col, attr);
}

}  // namespace

void ShowTitleScreen() {
  KitClearWindow();
  CursorOff();
  FillTitle();
  WriteAt(Centered("Press any key to begin installation procedure", 80), 24, 0, kAttrEditing);
  DiscardTypedKeys();
  ShowEditionPanel();
  ReadKeyCode();  // any key; it is consumed with whatever follows it
  DiscardTypedKeys();
}

// Kit coordinates (1-based) and hardware attributes throughout.
void ShowEditionPanel() {
  uint8_t grey = KitMapColor(0x70);
  uint8_t banner = KitIsMonochrome() ? grey : 0x71;
  uint8_t plain = KitIsMonochrome() ? grey : 0x70;

  KitBorderColor(0x00);
  KitWindow(5, 4, 75, 20);
  KitSetTextAttr(grey);
  KitClearWindow();
  KitFramedBox(6, 4, 74, 20, grey, grey, "");
  KitWindow(1, 1, 80, 25);
  KitSetTextAttr(KitMapColor(0x0F));  // stays in force for all later console text

  for (int n = 1; n <= 7; ++n) PanelWrite(BannerRow(n), n + 5, 11, banner);
  PanelWrite(LineA(), 11, 31, plain);
  PanelWrite(Centered("Quorvale Edition", 40), 13, 21, banner);
  PanelWrite(Centered("Single-line 1.52 (OS/2) / 1 March '93", 50), 14, 16, banner);
  PanelWrite(kMakerCredit, 16, 25, plain);
  PanelWrite(kSerialCredit, 17, 18, plain);
  PanelWrite(LineB(), 18, 32, plain);
}
