/*
 * Carries ReleaseDir and InstallDir from one run to the next; load and save must keep the same
 * line order. A missing file or line leaves the value in memory as it was, so defaults belong
 * there before loading.
 */
#include "run/state_file.h"

#include "platform/text_file.h"
#include "run/run_state.h"

namespace {
constexpr const char* kStateFileName = "TARNWIK.INS";

void ReadStateLine(TextFile& file, PString& value) {
  // 255 kept bytes plus the terminating zero.
  char line[256];
  int len = TextReadLine(file, line, 255);
  value.Assign(line, len);
}
}  // namespace

void LoadInstallState() {
  TextFile file;
  if (!TextOpenRead(file, kStateFileName)) return;
  if (!TextAtEnd(file)) {
    ReadStateLine(file, ReleaseDir);
    if (!TextAtEnd(file)) ReadStateLine(file, InstallDir);
  }
  TextClose(file);
}

void SaveInstallState() {
  TextFile file;
  if (!TextCreate(file, kStateFileName)) return;
  TextWriteLine(file, ReleaseDir.text, ReleaseDir.len);
  TextWriteLine(file, InstallDir.text, InstallDir.len);
  TextClose(file);
}
