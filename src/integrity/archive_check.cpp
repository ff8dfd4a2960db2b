#include "integrity/archive_check.h"

#include "integrity/archive_trailer.h"
#include "integrity/release_checksums.h"
#include "platform/dos_file.h"
#include "platform/kit.h"
#include "run/cancel.h"
#include "run/release_names.h"
#include "run/run_state.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/help_line.h"
#include "screen/keys.h"
#include "screen/progress_bar.h"
#include "screen/screen_head.h"

namespace {

constexpr const char* kTitle = "SOFTWARE INSTALLATION";

constexpr ScreenText kTestLines[] = {
    {5, 5, kAttrFrame, "The release is now being tested for modifications.  Tarnwick should"},
    {6, 5, kAttrFrame, "always be distributed in its original form.  This test was designed"},
};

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
constexpr const char* kTestHelp = "\x01INTEGRITY TEST: \x01Please wait!";
constexpr const char* kWarningHelp =
    "\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01"
    "ESC\x01-Cancel";

// True when the archive opens, its whole trailer reads, and all four lanes
// match the trailer's values.
bool ArchivePasses(const SearchRec& archiveEntry) {
  PString path = ReleaseDir;
  path.Append('\\');
  path.Append(archiveEntry.name);
  int16_t handle = DosOpen(path.c_str());
  if (handle < 0) return false;
  char trailer[kTrailerSize];
  int32_t size = archiveEntry.size;
  // A seek before offset 0 would leave the position at 0, and the read
  // would then take the archive's first bytes for its trailer.
  bool complete = size >= kTrailerDistanceFromEnd;
  if (complete) {
    DosSeek(handle, size - kTrailerDistanceFromEnd);
    complete = DosRead(handle, kTrailerSize, trailer) == kTrailerSize;
  }
  uint16_t lanes[kLaneCount];
  if (complete) ComputeReleaseChecksums(handle, TrailerCoveredLength(trailer, size), lanes);
  DosClose(handle);
  return complete && TrailerMatches(trailer, lanes);
}

// Returns once F10 is pressed; ESC cancels the installation.
void AskInstallAnyway() {
  DrawScreenHead(kTitle);
  WriteTexts(kWarningLines);
  DrawTextBox("Do you wish to continue with the installation anyway?", 16, 10);
  ShowHelpLine(kWarningHelp);
  DiscardTypedKeys();
  for (;;) {
    uint8_t key = ReadKeyCode();
    if (key == kKeyEsc) CancelInstall();
    if (key == kKeyF10) return;
  }
}

}  // namespace

void DrawIntegrityTestScreen() {
  DrawScreenHead(kTitle);
  WriteTexts(kTestLines);
  PString archiveLine("to discourage modifications or additions to ");
  archiveLine.Append(kArchiveName.text);
  archiveLine.Append('.');
  WriteAt(archiveLine, 7, 5, kAttrFrame);
  DrawBox(12, 10, 4, 59);
  DrawProgressTrack();
  WriteAt("INTEGRITY TEST", 12, 11, kAttrFrame);
  ShowHelpLine(kTestHelp);
  KitPresent();  // the trailer read comes before the first repaint of the bar
}

void RunIntegrityTest(const SearchRec& archiveEntry) {
  DrawIntegrityTestScreen();
  if (!ArchivePasses(archiveEntry)) AskInstallAnyway();
  KitClearWindow();
  CursorOff();
}
