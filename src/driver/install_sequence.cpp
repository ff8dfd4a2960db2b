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
#include "platform/staged_file.h"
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

// An incomplete install must not pass for a completed one: every staged
// file goes, and the old installation stays as it was, unless the commit
// had begun.
[[noreturn]] void FailInstall(const int16_t* staged, int entry) {
  for (int n = 1; n <= kEntryCount; ++n) StageDiscard(staged[n - 1], ReleaseFileName(n));
  PString line("Unable to write ");
  line.Append(ReleaseFileTable[entry - 1]);
  KitWriteLine(line.c_str());
  ProgramExit(200);
}

// All or nothing: the 19 entries are written in full beside the old
// installation, which is not touched until every one of them is staged and
// every final name can take its file. Then the old program files go and
// each new file takes its name by one atomic rename, so no name ever holds
// a partial file.
void InstallRelease() {
  int16_t staged[kEntryCount];
  for (int n = 1; n <= kEntryCount; ++n) staged[n - 1] = ExtractEntry(n);
  for (int n = 1; n <= kEntryCount; ++n) {
    if (staged[n - 1] < 0 || StagePrepare(staged[n - 1], ReleaseFileName(n)) != 0)
      FailInstall(staged, n);
  }
  if (InstallMode == '1') RemoveOldProgramFiles();
  for (int n = 1; n <= kEntryCount; ++n) {
    const int16_t handle = staged[n - 1];
    staged[n - 1] = -1;  // committed or discarded: closed either way
    if (StageCommit(handle, ReleaseFileName(n)) != 0) FailInstall(staged, n);
  }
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
  if (InstallMode == '1') CheckDiskSpace(false);
  KitWriteLine("");
  InstallRelease();
  HandleOldNodelist();
  DosClose(ReleaseHandle);
  DeleteObsoleteFiles();
  SaveInstallState();
  FinishRun();
}
