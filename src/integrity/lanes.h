// The four checksum lanes of the release archive test.
//
// Each lane is a CRC-16/XMODEM register (see crc16.h) with three constants of
// its own. The archive is cut into chunks of kLaneChunkSize bytes from offset
// 0 (the last chunk shorter). Over one chunk of n bytes a lane does:
//   crc := value
//   for i := 1 to n:  if (i & FFh) != skip:  crc := Crc16Step(crc, byte i)
//   value := crc XOR mask
// so one position in every 256 of a chunk (skip, skip + 256, ...; for skip 0:
// 256, 512, ...) is left out, counted from the start of each chunk, and the
// mask is applied once per chunk. The skips differ, so every position is read
// by at least three lanes and a changed byte always shows in three of them.
//
// Whatever writes an archive's trailer must use these same values: the
// sealing tool links this file.
#pragma once

#include <cstdint>

constexpr int kLaneCount = 4;
constexpr int kLaneChunkSize = 16384;

struct LaneConstants {
  uint16_t initial;
  uint8_t skip;
  uint16_t mask;
};

//                                               initial  skip   mask
inline constexpr LaneConstants kLanes[kLaneCount] = {{0x0000, 0x00, 0xA55A},   // lane 1
                                                     {0xFFFF, 0x3C, 0x0F0F},   // lane 2
                                                     {0x1D0F, 0x81, 0x5AA5},   // lane 3
                                                     {0xC6C6, 0xE7, 0xF00F}};  // lane 4

constexpr bool SkipsDiffer() {
  for (int a = 0; a < kLaneCount; ++a) {
    for (int b = a + 1; b < kLaneCount; ++b) {
      if (kLanes[a].skip == kLanes[b].skip) return false;
    }
  }
  return true;
}
static_assert(SkipsDiffer(), "a position skipped by two lanes would be read by only two");

// One lane over one chunk of n bytes, as defined above.
uint16_t UpdateLane(uint16_t value, uint8_t skip, uint16_t mask, const uint8_t* chunk, int n);

// Sets the four lanes to their initial values.
void StartLanes(uint16_t lanes[kLaneCount]);

// All four lanes over one chunk of n bytes (n <= kLaneChunkSize) in a single
// pass; the same result as UpdateLane for each lane with its constants.
void UpdateLanes(uint16_t lanes[kLaneCount], const uint8_t* chunk, int n);

// Starts the lanes and runs them over the first `length` bytes of `data`,
// cut into chunks as the installer reads them.
void ComputeLanes(const uint8_t* data, int32_t length, uint16_t lanes[kLaneCount]);
