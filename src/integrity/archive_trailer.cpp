/*
 * Decodes the trailer's hex fields: the stored length settles how many bytes are summed, and the
 * lane values are then compared with those sums.
 */
#include "integrity/archive_trailer.h"

#include "integrity/hex.h"

int32_t ApplyCoveredWindow(int32_t coveredLength, int32_t size) {
  if (coveredLength < size - kCoveredWindow || coveredLength > size) return size;
  return coveredLength;
}

int32_t TrailerCoveredLength(const char* trailer, int32_t size) {
  int32_t stored = HexToLong(trailer + kStoredLengthAt, kStoredLengthDigits);
  // At size 100000, a stored 99930 gives 99928 and is kept; 50000 gives 49998, below 91808, so
  // 100000 is used.
  return ApplyCoveredWindow(stored - 2, size);
}

uint16_t TrailerLaneValue(const char* trailer, int lane) {
  return HexToWord(trailer + kLaneValueAt + lane * kLaneValueDigits, kLaneValueDigits);
}

bool TrailerMatches(const char* trailer, const uint16_t lanes[kLaneCount]) {
  for (int k = 0; k < kLaneCount; ++k) {
    if (TrailerLaneValue(trailer, k) != lanes[k]) return false;
  }
  return true;
}
