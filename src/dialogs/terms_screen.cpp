/*
 * Shows the licence terms and holds the user there until the answer reads AGREE or ESC ends the
 * edit. Drawing comes first, then typed-ahead keys are dropped, so that only keys pressed from
 * then on can answer.
 */
#include "dialogs/terms_screen.h"

#include "run/cancel.h"
#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/field_editor.h"
#include "screen/help_line.h"
#include "screen/keys.h"
#include "screen/screen_head.h"
#include "screen/text.h"

namespace {

// The last entry repeats AGREE in highlight over the line before it: that line starts at column 2,
// and Type, a blank and the quote take columns 2 to 7, so the word stands at column 8.
constexpr ScreenText kTermsTexts[] = {
    {5, 2, kAttrHighlight, "TERMS and CONDITIONS:"},
    {5, 25, kAttrFrame, "Vantrell will assume ABSOLUTELY NO LIABILITY"},
    {6, 25, kAttrFrame, "for loss of data or accidental telephone charges"},
    {7, 25, kAttrFrame, "caused by Tarnwick whether directly or indirectly."},
    {9, 25, kAttrHighlight, "USE THIS SOFTWARE AT YOUR OWN RISK ONLY!"},
    {11, 25, kAttrFrame, "With Tarnwick, we have tried to create a package with"},
    {12, 25, kAttrFrame, "excellent reliability and security, but there may be"},
    {13, 25, kAttrFrame, "\"bugs\" yet undetected that could (in theory) cause"},
    {14, 25, kAttrFrame, "DATA LOSS or ACCIDENTAL PHONE CHARGES.  WE CANNOT BE"},
    {15, 25, kAttrFrame, "RESPONSIBLE FOR THESE PROBLEMS.  However, we will"},
    {16, 25, kAttrFrame, "gladly work with you to resolve any real \"bugs.\""},
    {18, 25, kAttrHighlight, "TO USE THIS SOFTWARE, YOU MUST AGREE TO THESE TERMS"},
    {19, 25, kAttrHighlight, "UNCONDITIONALLY."},
    {21, 2, kAttrFrame, "Type \"AGREE\" if you understand and accept ALL these terms: "},
    {21, 8, kAttrHighlight, "AGREE"},
};

}  // namespace

void AgreeToTerms() {
  DrawScreenHead("SOFTWARE LICENSE AGREEMENT");
  ShowHelpLine(
      "\x01"
      "AGREEMENT: ESC\x01-Cancel");
  WriteTexts(kTermsTexts);
  DiscardTypedKeys();
  PString answer;
  uint8_t key = 0;
  // The comparison ignores case, and answer lives outside the loop, so each new pass is given the
  // text of the last one.
  do EditField(answer, 5, 21, 62, kAttrHighlight, key);
  while (!(UpperCase(answer) == "AGREE") && key != kKeyEsc);
  if (key == kKeyEsc) CancelInstall();  // even when the field reads AGREE
}
