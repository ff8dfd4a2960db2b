/*
 * Opens the installer's own file, measures it and accepts it only when the header's total equals
 * that size. The steps share ReleaseHandle, InstallerSize and ReleaseBuffer, so they must run as
 * open, measure, verify, start counters.
 */
#include "payload/self_check.h"

#include "payload/release_buffer.h"
#include "platform/dos_file.h"
#include "platform/kit.h"
#include "platform/program.h"
#include "run/run_state.h"

namespace {
[[noreturn]] void FailSelfCheck(const char* message) {
  KitWriteLine(message);
  ProgramExit(200);
}

// Keeps a 64-bit count within the run state's signed 32-bit counters.
int32_t Clamp32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
}  // namespace

void OpenReleaseFile() {
  ReleaseHandle = DosOpen(ParamStr(0));
}

void MeasureInstallerFile() {
  InstallerSize = DosFileSize(ReleaseHandle);
}

void VerifyReleaseFile() {
  if (ReleaseHandle < 0) FailSelfCheck("Unable to open release file");
  DosSeek(ReleaseHandle, 0);
  // A failed read returns 0 and ends here too.
  if (DosRead(ReleaseHandle, kReleaseBufferSize, ReleaseBuffer) != kReleaseBufferSize) {
    FailSelfCheck("Release file empty");
  }
  // Once per read: a second call would scramble the header again.
  ScrambleHeader(ReleaseBuffer);
  if (static_cast<int64_t>(HeaderTotalSize(ReleaseHeader())) != InstallerSize) {
    FailSelfCheck("Release file invalid");
  }
}

void StartProgressCounters() {
  ProgressTotal = InstallerSize;
  // Subtracted in 64 bits because the offset is unsigned: 100000 - 46403 leaves 53597.
  ProgressRemaining =
      Clamp32(static_cast<int64_t>(InstallerSize) - HeaderEntryOffset(ReleaseHeader(), 1));
}
