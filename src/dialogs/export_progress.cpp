#include "dialogs/export_progress.h"

#include "platform/command.h"
#include "platform/environment.h"
#include "platform/file_ops.h"
#include "platform/kit.h"
#include "run/run_state.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/help_line.h"
#include "screen/progress_bar.h"
#include "screen/screen_head.h"

namespace {

// The child may have changed the terminal's modes and screen: the whole
// screen is shown again at once, so it stays up while the next child runs.
void RunChild(const char* tail) {
  RunCommandInterpreter(GetEnv("COMSPEC"), tail);
  KitInvalidate();
  KitPresent();
}

constexpr int kStatusRow = 5;
constexpr int kStatusCol = 5;

void ExportConfiguration() {
  WriteAt("Your current configuration is being exported.", kStatusRow, kStatusCol, kAttrFrame);
  KitPresent();  // the user reads the status line while the export runs
  RunChild("/c TW EXPORT TARNWIK.AUT >NUL");
  CursorOff();  // the child may have shown it
  ArchiveFiles("OLD-CFG.ZIP", "*.AUT *.DSI");
  CursorOff();
  // On the disk before the commit removes the program that made them.
  DosCommitFile("TARNWIK.AUT");
  DosCommitFile("OLD-CFG.ZIP");
}

}  // namespace

void ArchiveFiles(const PString& archive, const PString& files) {
  DosDelete(archive.c_str());  // always made afresh, never added to
  PString tail("/c PKZIP ");
  tail.Append(archive);
  tail.Append(' ');
  tail.Append(files);
  tail.Append(" >NUL");
  RunChild(tail.c_str());
}

void ShowExportAndProgress() {
  DrawScreenHead("SOFTWARE INSTALLATION");
  ShowHelpLine("\x01INSTALLATION: \x01Please wait!");
  if (InstallMode != '0') {
    // A resumed upgrade made its archive before the interrupted commit; the
    // program that would export again may already be the new one.
    if (!ResumedRun) ExportConfiguration();
    WriteAt("The software is being upgraded to version 1.52.", kStatusRow, kStatusCol, kAttrFrame);
  } else {
    WriteAt("The software is being installed.", kStatusRow, kStatusCol, kAttrFrame);
  }
  DrawBox(12, 10, 4, 59);
  DrawProgressTrack();
  WriteAt("INSTALLATION PROGRESS", 12, 11, kAttrFrame);
}
