#include "run/disk_space.h"

#include <cstdint>
#include <cstdio>

#include "platform/dir_search.h"
#include "platform/file_ops.h"
#include "platform/kit.h"
#include "run/run_state.h"
#include "screen/display.h"

namespace {

// Old files that the new release replaces, in the order they are counted.
constexpr const char* kReplacedPatterns[] = {
    "TW.EXE",   "TWMAILER.EXE", "TWMAILER.OVR", "TWEDIT.EXE", "TWEDIT.OVR",
    "TW01*.1*", "TW03*.1*",     "TW04*.1*",     "TW05*.1*",
};

// Only the first match counts, however many files match. The total stops at
// 2^31 - 1 rather than wrap round to a negative count.
void AddExistingSize(const char* pattern) {
  SearchRec rec;
  FindFirst(pattern, kFileArchive, rec);
  if (DosError != 0) return;
  int64_t total = static_cast<int64_t>(ReplacedTotal) + rec.size;
  ReplacedTotal = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

}  // namespace

void SumReplacedSizes() {
  ReplacedTotal = 0;
  for (const char* pattern : kReplacedPatterns) AddExistingSize(pattern);
}

bool DiskSpaceSuffices(int64_t available, int64_t required) {
  return available >= required;
}

int64_t ShortfallKilobytes(int64_t available, int64_t required) {
  return required / 1024 - available / 1024;
}

void CheckDiskSpace(bool clearFirst) {
  int64_t available = static_cast<int64_t>(DosFreeSpace()) + ReplacedTotal;
  int64_t required = static_cast<int64_t>(InstallerSize) + kDiskReserve;
  if (DiskSpaceSuffices(available, required)) return;
  if (clearFirst) {
    KitClearWindow();
    CursorOn();
  }
  char line[96];
  snprintf(line, sizeof line, "Insufficient disk space, an additional %lldk is required.",
           static_cast<long long>(ShortfallKilobytes(available, required)));
  KitWriteLine(line);
  ProgramExit(200);
}
