#include "integrity/archive_check.h"

#include "integrity/archive_trailer.h"
#include "integrity/archive_warning.h"
#include "integrity/release_checksums.h"
#include "platform/dos_file.h"
#include "platform/kit.h"
#include "run/file_in_dir.h"
#include "run/release_names.h"
#include "run/run_state.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/help_line.h"
#include "screen/progress_bar.h"
#include "screen/screen_head.h"

namespace {

constexpr const char* kTitle = "SOFTWARE INSTALLATION";

constexpr ScreenText kTestLines[] = {
    {5, 5, kAttrFrame, "The release is now being tested for modifications.  Tarnwick should"},
    {6, 5, kAttrFrame, "always be distributed in its original form.  This test was designed"},
};

// 01h toggles between the help line's normal and highlighted attributes.
constexpr const char* kTestHelp = "\x01INTEGRITY TEST: \x01Please wait!";
// True when the archive opens, its whole trailer reads, and all four lanes
// match the trailer's values.
bool ArchivePasses(const SearchRec& archiveEntry) {
  int16_t handle = DosOpen(FileInDir(ReleaseDir, archiveEntry.name).c_str());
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
