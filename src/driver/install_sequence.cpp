#include "driver/install_sequence.h"

#include <cstring>

#include "dialogs/export_progress.h"
#include "dialogs/install_dir.h"
#include "dialogs/terms_release.h"
#include "dialogs/title_screen.h"
#include "driver/commit.h"
#include "driver/housekeeping.h"
#include "payload/self_check.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/kit.h"
#include "platform/program.h"
#include "platform/screen_size.h"
#include "platform/shell_path.h"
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
  ResumeInterruptedInstall();
  ShowExportAndProgress();
  if (InstallMode == '1') CheckDiskSpace(false);
  KitWriteLine("");
  InstallRelease();
  HandleOldNodelist();
  DosClose(ReleaseHandle);
  DeleteObsoleteFiles();
  SaveInstallState();
  CloseInstall();
  FinishRun();
}
