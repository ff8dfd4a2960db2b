#include "dialogs/terms_release.h"

#include "dialogs/directory_field.h"
#include "dialogs/screen_head.h"
#include "driver/cancel.h"
#include "driver/run_state.h"
#include "integrity/integrity_test.h"
#include "payload/release_layout.h"
#include "platform/dir_search.h"
#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/field_editor.h"
#include "screen/help_line.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace {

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

constexpr ScreenText kReleaseTexts[] = {
    {15, 11, kAttrFrame, "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE"},
    {6, 5, kAttrFrame, "The integrity test verifies that the release file that you are about"},
    {7, 5, kAttrFrame, "to install is unmodified and in its original form.  This ensures that"},
    {8, 5, kAttrFrame, "the software is distributed exactly as the author intended.  If this"},
    {9, 5, kAttrFrame, "test fails, you may continue with the installation, but it will not"},
    {10, 5, kAttrFrame, "certified as an official release and we ask that you not distribute"},
};

void AgreeToTerms() {
  DrawScreenHead("SOFTWARE LICENSE AGREEMENT");
  ShowHelpLine(
      "\x01"
      "AGREEMENT: ESC\x01-Cancel");
  WriteTexts(kTermsTexts);
  DiscardTypedKeys();
  PString answer;
  uint8_t key = 0;
  do EditField(answer, 5, 21, 62, kAttrHighlight, key);
  while (!(UpperCase(answer) == "AGREE") && key != kKeyEsc);
  if (key == kKeyEsc) CancelInstall();  // even when the field reads AGREE
}

PString ArchivePath() {
  PString path = ReleaseDir;
  path.Append('\\');
  path.Append(kArchiveName.text);
  return path;
}

// F10: the archive must be there. Returns false, with the error line shown,
// when it is not.
bool FindArchive(SearchRec& entry) {
  FindFirst(ArchivePath().c_str(), kAttrArchive, entry);
  if (DosError != 0) {
    PString error("ERROR: \"");
    error.Append(ArchivePath());
    error.Append("\" not found!");
    ShowMessageLine(error);
    return false;
  }
  ShowMessageLine("");
  return true;
}

void ChooseReleaseDirectory() {
  DrawScreenHead("SOFTWARE INSTALLATION");
  DrawBox(15, 10, 3, 58);
  WriteTexts(kReleaseTexts);
  PString last(kArchiveName.text);
  last.Append(" further.");
  WriteAt(last, 11, 5, kAttrFrame);
  ShowHelpLine(
      "\x01INTEGRITY TEST: F10\x01-Perform test, \x01"
      "ESC\x01-Skip test");
  ShowDirectoryField(ReleaseDir);

  SearchRec archive;
  uint8_t key = 0;
  do {
    EditDirectoryField(ReleaseDir, key);
    if (key == kKeyF10 && !FindArchive(archive)) key = 0;
  } while (key != kKeyEsc && key != kKeyF10);
  if (key == kKeyF10) RunIntegrityTest(archive);
  KitClearWindow();
  CursorOff();
}

}  // namespace

void RunTermsAndReleaseCheck() {
  AgreeToTerms();
  ChooseReleaseDirectory();
}
