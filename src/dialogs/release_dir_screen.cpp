/*
 * Lets the user correct the directory until the archive is found or ESC is pressed, and runs the
 * integrity test only after F10. FindArchive fills the search record that the test receives, so
 * the search has to succeed before the test starts.
 */
#include "dialogs/release_dir_screen.h"

#include "dialogs/directory_field.h"
#include "integrity/archive_check.h"
#include "platform/dir_search.h"
#include "platform/kit.h"
#include "run/file_in_dir.h"
#include "run/release_names.h"
#include "run/run_state.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/help_line.h"
#include "screen/keys.h"
#include "screen/screen_head.h"
#include "screen/text.h"

namespace {

constexpr ScreenText kReleaseTexts[] = {
    {15, 11, kAttrFrame, "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE"},
    {6, 5, kAttrFrame, "The integrity test verifies that the release file that you are about"},
    {7, 5, kAttrFrame, "to install is unmodified and in its original form.  This ensures that"},
    {8, 5, kAttrFrame, "the software is distributed exactly as the author intended.  If this"},
    {9, 5, kAttrFrame, "test fails, you may continue with the installation, but it will not"},
    {10, 5, kAttrFrame, "certified as an official release and we ask that you not distribute"},
};

PString ArchivePath() {
  return FileInDir(ReleaseDir, kArchiveName.text);
}

// F10: the archive must be there. Returns false, with the error line shown,
// when it is not.
bool FindArchive(SearchRec& entry) {
  const PString path = ArchivePath();
  FindFirst(path.c_str(), kFileArchive, entry);
  if (DosError != 0) {
    PString error("ERROR: \"");
    error.Append(path);
    error.Append("\" not found!");
    ShowMessageLine(error);
    return false;
  }
  // Blanks an error left by an earlier failed try.
  ShowMessageLine("");
  return true;
}

}  // namespace

void ChooseReleaseDirectory() {
  DrawScreenHead("SOFTWARE INSTALLATION");
  DrawBox(15, 10, 3, 58);
  WriteTexts(kReleaseTexts);
  // The last line of the paragraph is put together here because it begins with the archive's name.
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
    // A failed search resets the key to 0, which matches neither exit, so the editor runs again on
    // the directory just typed.
    if (key == kKeyF10 && !FindArchive(archive)) key = 0;
  } while (key != kKeyEsc && key != kKeyF10);
  // After ESC the record may hold nothing from a search, so it is used on F10 alone.
  if (key == kKeyF10) RunIntegrityTest(archive);
  KitClearWindow();
  CursorOff();
}
