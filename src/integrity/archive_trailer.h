// The trailer of a release archive: 67 bytes read from 70 bytes before the
// end of the file (the last 3 bytes are never read). Only its first 26
// bytes carry fields, all ASCII hex digits, upper or lower case:
//
//   offset  width  bytes before end  meaning
//        0      5                70  not interpreted
//        5      5                65  stored length = CoveredLength + 2
//       10      4                60  lane 1's expected final value
//       14      4                56  lane 2's expected final value
//       18      4                52  lane 3's expected final value
//       22      4                48  lane 4's expected final value
//       26     41                44  not interpreted
//
// In a sealed ZIP the trailer is the 70-byte file comment: the stored length
// is the comment's own offset, and the lanes cover every byte in front of
// the 2-byte comment-length field.
#pragma once

#include <cstdint>

#include "integrity/lanes.h"

constexpr int kTrailerSize = 67;
constexpr int kTrailerDistanceFromEnd = 70;
constexpr int kStoredLengthAt = 5;
constexpr int kStoredLengthDigits = 5;
constexpr int kLaneValueAt = 10;
constexpr int kLaneValueDigits = 4;
// A covered length is believed only when it lies from size - 8192 to size.
constexpr int32_t kCoveredWindow = 8192;

// The window rule: coveredLength when size - 8192 <= coveredLength <= size,
// otherwise the whole archive (size).
int32_t ApplyCoveredWindow(int32_t coveredLength, int32_t size);

// The stored length minus 2, through the window rule.
int32_t TrailerCoveredLength(const char* trailer, int32_t size);

// Lane k's (0-based) stored value.
uint16_t TrailerLaneValue(const char* trailer, int lane);

// True when all four stored values equal the computed lanes.
bool TrailerMatches(const char* trailer, const uint16_t lanes[kLaneCount]);
