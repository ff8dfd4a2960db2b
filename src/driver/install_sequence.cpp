#include "driver/install_sequence.h"

#include "dialogs/export_progress.h"
#include "dialogs/install_dir.h"
#include "dialogs/terms_release.h"
#include "dialogs/title_screen.h"
#include "driver/housekeeping.h"
#include "payload/extract.h"
#include "payload/release_layout.h"
#include "payload/self_check.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/kit.h"
#include "platform/program.h"
#include "run/disk_space.h"
#include "run/run_state.h"
#include "run/state_file.h"
#include "screen/display.h"

namespace {

void StartUp(int argc, char** argv) {
  InitProgram(argc, argv);
  KitStart();
  char cwd[256];
  DosCurrentDir(cwd, sizeof cwd);
  InstallDir.Assign("");
  ReleaseDir.Assign(cwd);
}

void RefuseParameters() {
  if (ParamCount() == 0) return;
  KitWriteLine("No parameters are applicable");
  ProgramExit(200);
}

// Writes entries 1 to 19. Every entry is attempted; the result is the number
// of the first one that was not written in full, or 0.
int ExtractRelease() {
  int firstFailed = 0;
  for (int n = 1; n <= kEntryCount; ++n) {
    if (!ExtractEntry(n) && firstFailed == 0) firstFailed = n;
  }
  return firstFailed;
}

// An incomplete install must not pass for a completed one, and nothing more
// is removed from a directory whose install did not complete.
[[noreturn]] void FailIncompleteInstall(int entry) {
  PString line("Unable to write ");
  line.Append(ReleaseFileTable[entry - 1]);
  KitWriteLine(line.c_str());
  ProgramExit(200);
}

// The closing lines: the frame's bottom edge moves up four rows, leaving
// rows 21 to 25 free for the closing text and the shell prompt.
[[noreturn]] void FinishRun() {
  KitCursorOnScreen(1, 19);
  for (int i = 0; i < 4; ++i) KitDeleteLine();
  if (InstallMode == '0') {
    KitCursorOnScreen(1, 23);
    CursorOff();
    KitStuffKeys("TW\r");
  } else {
    KitCursorOnScreen(1, 22);
    KitWrite("Upgrade to 1.52 is complete.  Type \"");
    KitSetTextAttr(KitMapColor(0x0E));
    KitWrite("TW");
    KitSetTextAttr(KitMapColor(0x0F));
    KitWrite("\" to run Tarnwick.");
    KitWrite("\r\n");
    CursorOn();
  }
  ProgramExit(0);
}

}  // namespace

void RunInstall(int argc, char** argv) {
  StartUp(argc, argv);
  LoadInstallState();
  RefuseParameters();
  DetectDisplay();
  OpenReleaseFile();
  SumReplacedSizes();
  MeasureInstallerFile();
  VerifyReleaseFile();
  CheckDiskSpace(false);
  StartProgressCounters();

  ShowTitleScreen();
  RunTermsAndReleaseCheck();
  InstallMode = AskInstallDir();
  ShowExportAndProgress();
  if (InstallMode == '1') {
    CheckDiskSpace(false);
    RemoveOldProgramFiles();
  }
  KitWriteLine("");

  int failed = ExtractRelease();
  if (failed != 0) FailIncompleteInstall(failed);
  HandleOldNodelist();
  DosClose(ReleaseHandle);
  DeleteObsoleteFiles();
  SaveInstallState();
  FinishRun();
}
