#include "driver/commit.h"

#include <cstring>

#include "driver/housekeeping.h"
#include "payload/extract.h"
#include "payload/release_layout.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/kit.h"
#include "platform/staged_file.h"
#include "platform/target_dir.h"
#include "run/end_on_screen.h"
#include "run/run_state.h"

namespace {

constexpr char kUpgradeRecord[] = "1.52 upgrade\n";
constexpr char kFreshRecord[] = "1.52 fresh\n";

// The staged entries, -1 where none is held.
int16_t staged[kEntryCount];
int16_t record = -1;    // the record, made before its name, until it takes it
bool recorded = false;  // the record is on the disk
bool removed = false;   // the old program files have gone in this run

// An incomplete install must not pass for a completed one: every staged
// file goes. Before the record the old installation is as it was; after
// it, the record stays for the next run.
[[noreturn]] void FailInstall(const char* what, const char* name) {
  for (int n = 1; n <= kEntryCount; ++n) StageDiscard(staged[n - 1], ReleaseFileName(n));
  StageDiscard(record, kRecordName);
  PString line(what);
  line.Append(name);
  KitWriteLine(line.c_str());
  ProgramExit(200);
}

// One line, made in full where no name shows it before the first byte of
// the release is staged: when the release's files then fill the disk, the
// record that must be on it before an old file may go already has its room.
void MakeRecord() {
  const char* line = InstallMode == '1' ? kUpgradeRecord : kFreshRecord;
  const uint16_t len = static_cast<uint16_t>(strlen(line));
  record = StageCreate(kRecordName);
  if (DosWrite(record, len, line) != len) FailInstall("Unable to write ", kRecordName);
}

// The record on the disk, then its name on the disk too.
void WriteRecord() {
  if (StageFlush(record) != 0) FailInstall("Unable to write ", kRecordName);
  const int16_t handle = record;
  record = -1;  // named or discarded: closed either way
  if (StageCommit(handle, kRecordName) != 0 || SyncCurrentDir() != 0)
    FailInstall("Unable to write ", kRecordName);
  recorded = true;
}

void RemoveOldFiles() {
  if (!recorded) WriteRecord();
  if (!RemoveOldProgramFiles()) FailReadingTarget();
  removed = true;
}

// Stages entry n. A write that finds the disk full in an upgrade whose old
// program files are still there: they go first, under the record, and the
// entry is staged again from its start. So an upgrade that the disk-space
// rule lets in on the room of the files it replaces still completes.
void StageEntry(int n) {
  const int32_t remaining = ProgressRemaining;
  for (;;) {
    staged[n - 1] = ExtractEntry(n);
    if (staged[n - 1] != kEntryDiskFull || InstallMode != '1' || removed) break;
    RemoveOldFiles();
    ProgressRemaining = remaining;
  }
  if (staged[n - 1] < 0) FailInstall("Unable to write ", ReleaseFileName(n));
}

void SyncTarget() {
  if (SyncCurrentDir() != 0) FailInstall("Unable to write ", InstallDir.c_str());
}

}  // namespace

void ResumeInterruptedInstall() {
  char line[16] = {};
  const int16_t handle = DosOpen(kRecordName);
  const int32_t size = DosFileSize(handle);
  const uint16_t got = DosRead(handle, sizeof line - 1, line);
  DosClose(handle);
  // A record that could not be read is not no record: the run that wrote it
  // may have removed the old program files already.
  if (handle == -kDosReadFault || got != (size < 15 ? size : 15))
    EndOnClearScreen("Unable to read ", kRecordName, 200);
  // memcmp over the record and its zero: strcmp would be one import more.
  const bool upgrade = memcmp(line, kUpgradeRecord, sizeof kUpgradeRecord) == 0;
  if (!upgrade && memcmp(line, kFreshRecord, sizeof kFreshRecord) != 0) return;
  InstallMode = upgrade ? '1' : '0';
  ResumedRun = true;
  recorded = true;
}

void InstallRelease() {
  const bool upgrade = InstallMode == '1';
  for (int16_t& handle : staged) handle = -1;
  // Every name must take its file before anything is staged; a read-only
  // old overlay is fine on an upgrade, whose removal clears and deletes it,
  // an immutable one never. Old files of other names that cannot be deleted
  // may stay.
  for (int n = 1; n <= kEntryCount; ++n) {
    const char* name = ReleaseFileName(n);
    if (StageNameFree(name, upgrade && RemovalClears(name)) != 0)
      FailInstall("Unable to write ", name);
  }
  if (!recorded) MakeRecord();
  for (int n = 1; n <= kEntryCount; ++n) StageEntry(n);
  for (int n = 1; n <= kEntryCount; ++n)
    if (StageFlush(staged[n - 1]) != 0) FailInstall("Unable to write ", ReleaseFileName(n));

  // From the record on, a run that stops is completed by the next one.
  if (!recorded) WriteRecord();
  for (int n = 1; n <= kEntryCount; ++n)
    if (StageLink(staged[n - 1], ReleaseFileName(n)) != 0)
      FailInstall("Unable to write ", ReleaseFileName(n));
  SyncTarget();
  if (upgrade && !removed) RemoveOldFiles();
  for (int n = 1; n <= kEntryCount; ++n) {
    const int16_t handle = staged[n - 1];
    staged[n - 1] = -1;  // committed or discarded: closed either way
    if (StageCommit(handle, ReleaseFileName(n)) != 0)
      FailInstall("Unable to write ", ReleaseFileName(n));
  }
  SyncTarget();
}

void FailReadingTarget() {
  FailInstall("Unable to read ", InstallDir.c_str());
}

void CloseInstall() {
  // The record is this program's own file, whatever mode it was given since.
  if (DosDelete(kRecordName, true) != 0 || SyncCurrentDir() != 0)
    FailInstall("Unable to delete ", kRecordName);
}
