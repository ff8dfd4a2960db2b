#include "driver/install_sequence.h"

#include <cstring>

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
#include "platform/screen_size.h"
#include "platform/shell_path.h"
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

// "Type "TW"", with TW in yellow, as both closing lines say it.
void WriteTypeTw() {
  KitWrite("Type \"");
  KitSetTextAttr(KitMapColor(0x0E));
  KitWrite("TW");
  KitSetTextAttr(KitMapColor(0x0F));
  KitWrite("\"");
}

// Writes a space and word, or a line break and word when the word would not
// fit on the row (a longer word still wraps at the screen's edge).
void WriteWord(const char* word) {
  const int used = KitWhereX() - 1;
  const int len = static_cast<int>(strlen(word));
  KitWrite(used > 0 && used + 1 + len > kScreenCols ? "\r\n" : " ");
  KitWrite(word);
}

// The closing lines: the frame's bottom edge moves up four rows, leaving
// rows 21 to 25 free for the closing text and the shell prompt. A shell
// keeps its own directory, so a fresh install names the directory that
// holds the product, as the user would type it there.
[[noreturn]] void FinishRun() {
  KitCursorOnScreen(1, 19);
  for (int i = 0; i < 4; ++i) KitDeleteLine();
  KitCursorOnScreen(1, 22);
  if (InstallMode == '0') {
    char dir[512];
    ShellCurrentDir(dir, sizeof dir);
    KitWrite("Installation of 1.52 is complete.  ");
    WriteTypeTw();
    if (dir[0]) {
      KitWrite(" in");
      WriteWord(dir);
    }
    WriteWord("to run Tarnwick.");
  } else {
    KitWrite("Upgrade to 1.52 is complete.  ");
    WriteTypeTw();
    KitWrite(" to run Tarnwick.");
  }
  KitWrite("\r\n");
  CursorOn();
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
