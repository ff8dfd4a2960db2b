// The disk-space rule: free space on the current drive plus the old files
// the install replaces must cover the installer file plus a reserve.
#pragma once

#include <cstdint>

constexpr int32_t kDiskReserve = 65536;

// ReplacedTotal := 0, then the size of the first match of each of the nine
// replaced-file patterns in the current directory.
void SumReplacedSizes();

// Returns only when the rule holds; otherwise writes the shortfall line and
// ends the run with exit code 200 (clearing the screen first when asked).
void CheckDiskSpace(bool clearFirst);

// The rule itself. Sums are 64-bit: a clamped free space plus old files must
// not overflow into a false shortage.
bool DiskSpaceSuffices(int64_t available, int64_t required);
// The number the message names: the difference of the two kilobyte counts.
int64_t ShortfallKilobytes(int64_t available, int64_t required);
