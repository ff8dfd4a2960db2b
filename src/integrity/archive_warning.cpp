/*
 * Puts up the failed-test warning and holds the run until the user decides: returning means go on,
 * so the caller needs no result, and ESC goes to CancelInstall instead.
 */
#include "integrity/archive_warning.h"

#include "run/cancel.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/help_line.h"
#include "screen/keys.h"
#include "screen/screen_head.h"

namespace {

// Highlighted words are written a second time over the same place.
constexpr ScreenText kWarningLines[] = {
    {5, 5, kAttrHighlight, "WARNING!"},
    {7, 5, kAttrFrame, "The release has FAILED the integrity test.  This means that it has"},
    {7, 21, kAttrHighlight, "FAILED"},
    {8, 5, kAttrFrame, "been modified by someone and is not the original release that left"},
    {9, 5, kAttrFrame, "the author's system.  This could indicate any number of things,"},
    {10, 5, kAttrFrame, "including the possibility that a VIRUS has been introduced to this"},
    {10, 38, kAttrHighlight, "VIRUS"},
    {11, 5, kAttrFrame, "copy."},
};

// 01h toggles between the help line's normal and highlighted attributes.
constexpr const char* kWarningHelp =
    "\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01"
    "ESC\x01-Cancel";

}  // namespace

void AskInstallAnyway() {
  DrawScreenHead("SOFTWARE INSTALLATION");
  WriteTexts(kWarningLines);
  DrawTextBox("Do you wish to continue with the installation anyway?", 16, 10);
  ShowHelpLine(kWarningHelp);
  // Keys typed while the test ran are dropped first, so an early F10 cannot accept a warning
  // nobody has read yet.
  DiscardTypedKeys();
  for (;;) {
    // Any other key just loops to the next read; the screen stays as drawn.
    uint8_t key = ReadKeyCode();
    if (key == kKeyEsc) CancelInstall();
    if (key == kKeyF10) return;
  }
}
