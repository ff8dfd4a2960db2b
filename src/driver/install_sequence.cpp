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

// What a run that a signal stops leaves: the target as it was, until the
// commit's record is on the disk; from then on, one the next run completes.
constexpr char kStoppedAsItWas[] =
    "Tarnwick installation stopped; the install directory is as it was.\n";

void SetStopNotes(const char* withoutRecord) {
  KitSetStopNotes(withoutRecord, kRecordName,
                  "Tarnwick installation stopped; run it again into the same directory to "
                  "finish.\n");
}

void StartUp(int argc, char** argv) {
  InitProgram(argc, argv);
  KitStart();
  SetStopNotes(kStoppedAsItWas);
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

// "Type "COMMAND"", with the command in yellow, as both closing lines say
// it.
void WriteTypeCommand(const char* command) {
  KitWrite("Type \"");
  KitSetTextAttr(KitMapColor(0x0E));
  KitWrite(command);
  KitSetTextAttr(KitMapColor(0x0F));
  KitWrite("\"");
}

// Writes a space and word, or a line break and word when the word would not
// fit on the row (a longer word still wraps at the screen's edge), or the
// word alone at the start of a row.
void WriteWord(const char* word) {
  const int used = KitWhereX() - 1;
  const int len = static_cast<int>(strlen(word));
  if (used > 0) KitWrite(used + 1 + len > kScreenCols ? "\r\n" : " ");
  KitWrite(word);
}

// The closing lines: the frame's bottom edge moves up four rows, leaving
// rows 21 to 25 free for the closing text and the shell prompt. A shell
// keeps its own directory, so a fresh install names the directory that
// holds the product, as the user would type it there; and a shell does not
// look for commands in its current directory, so the command is "./TW".
// The upgrade's line keeps its original words.
[[noreturn]] void FinishRun() {
  KitCursorOnScreen(1, 19);
  for (int i = 0; i < 4; ++i) KitDeleteLine();
  KitCursorOnScreen(1, 22);
  if (InstallMode == '0') {
    char dir[512];
    ShellCurrentDir(dir, sizeof dir);
    KitWrite("Installation of 1.52 is complete.  ");
    WriteTypeCommand("./TW");
    if (dir[0]) {
      KitWrite(" in");
      WriteWord(dir);
    }
    WriteWord("to run Tarnwick.");
  } else {
    KitWrite("Upgrade to 1.52 is complete.  ");
    WriteTypeCommand("TW");
    KitWrite(" to run Tarnwick.");
  }
  // A line that filled the row has moved the cursor to the next one already.
  if (KitWhereX() != 1) KitWrite("\r\n");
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
  if (!HandleOldNodelist()) FailReadingTarget();
  DosClose(ReleaseHandle);
  if (!DeleteObsoleteFiles()) FailReadingTarget();
  SaveInstallState();
  SetStopNotes(nullptr);  // without its record the install is complete
  CloseInstall();
  FinishRun();
}
