#include "dialogs/install_dir.h"

#include "dialogs/directory_field.h"
#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/kit.h"
#include "platform/target_dir.h"
#include "run/cancel.h"
#include "run/disk_space.h"
#include "run/end_on_screen.h"
#include "run/run_state.h"
#include "run/state_file.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/field_editor.h"
#include "screen/help_line.h"
#include "screen/keys.h"
#include "screen/screen_head.h"
#include "screen/text.h"

namespace {

void DrawInstallDirScreen() {
  DrawScreenHead("SOFTWARE INSTALLATION");
  ShowHelpLine(
      "\x01INSTALLATION: F10\x01-Continue, \x01"
      "ESC\x01-Cancel");
  DiscardTypedKeys();
  DrawBox(15, 10, 3, 58);
  WriteAt("DIRECTORY TO INSTALL TARNWICK", 15, 11, kAttrFrame);
  WriteAt("Tarnwick will be installed in the specified directory.", 6, 5, kAttrFrame);
  ShowDirectoryField(InstallDir);
}

// Makes sure the directory exists and accepts files. Returns false, with
// the message line written, when it can neither be used nor made.
bool PrepareDirectory() {
  if (IsDirWritable(InstallDir)) return true;
  DosMakeDir(InstallDir.c_str());
  if (IsDirWritable(InstallDir)) {
    ShowMessageLine(" ");
    return true;
  }
  PString message("ERROR: \"");
  message.Append(InstallDir);
  message.Append("\" cannot be created");
  ShowMessageLine(message);
  return false;
}

// F10: prepare the directory, remember the choice in the directory that is
// current now, then move into the target and apply the disk-space rule there.
// A directory that accepted the probe is the one the run installs into:
// when it cannot be entered, or its entries cannot be read (an upgrade there
// would pass for a fresh install), the run ends rather than install
// elsewhere or blindly; while another run works in it this one leaves it
// alone.
void AcceptDirectory(uint8_t& key) {
  if (!PrepareDirectory()) key = 0;
  SaveInstallState();
  const bool entered = DosChangeDir(InstallDir.c_str()) == 0;
  if (key == kKeyF10) {
    const DirLock lock = entered ? LockCurrentDir() : kDirUnreadable;
    if (lock == kDirUnreadable) EndOnClearScreen("Unable to enter ", InstallDir.c_str(), 200);
    if (lock == kDirBusy) {
      char cwd[256];
      DosCurrentDir(cwd, sizeof cwd);
      EndOnClearScreen("Another Tarnwick installation is running in ", cwd, 200);
    }
  }
  SumReplacedSizes();
  CheckDiskSpace(true);
}

}  // namespace

bool IsDirWritable(const PString& dir) {
  PString probe = dir;
  probe.Append("\\TE$T.$$$");
  int16_t handle = DosCreateNew(probe.c_str());  // a stale probe is replaced, not written through
  if (handle < 0) return false;
  DosClose(handle);
  DosDelete(probe.c_str());
  return true;
}

char AskInstallDir() {
  DrawInstallDirScreen();
  uint8_t key = 0;
  do {
    EditDirectoryField(InstallDir, key);
    if (key == kKeyF10) AcceptDirectory(key);
  } while (key != kKeyEsc && key != kKeyF10);
  if (key == kKeyEsc) CancelInstall();

  // An old installation that could not be looked for is not no installation:
  // as a fresh install, it would lose its export and keep its old files.
  SearchRec rec;
  FindFirst("TW.EXE", kFileArchive, rec);
  if (DosError == kDosReadFault) EndOnClearScreen("Unable to read ", InstallDir.c_str(), 200);
  return DosError == 0 ? '1' : '0';
}
