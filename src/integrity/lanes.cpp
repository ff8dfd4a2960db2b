#include "integrity/lanes.h"

#include "integrity/crc16.h"

uint16_t UpdateLane(uint16_t value, uint8_t skip, uint16_t mask, const uint8_t* chunk, int n) {
  uint16_t crc = value;
  for (int i = 1; i <= n; ++i) {
    if ((i & 0xFF) != skip) crc = Crc16Step(crc, chunk[i - 1]);
  }
  return static_cast<uint16_t>(crc ^ mask);
}

void StartLanes(uint16_t lanes[kLaneCount]) {
  for (int k = 0; k < kLaneCount; ++k) lanes[k] = kLanes[k].initial;
}

// Each byte is tested against the four skips. Splitting every 256 bytes at
// the skip positions instead came out within a few per cent, at -O2 and -Os,
// for more code: the four table chains bound the speed, and the tests run
// beside them. Four lanes in one pass run at nearly the speed of one lane
// alone, about four times as fast as four separate passes
// (bench/bench_lanes.cpp: ~300 MB/s against ~80 MB/s).
void UpdateLanes(uint16_t lanes[kLaneCount], const uint8_t* chunk, int n) {
  static_assert(kLaneCount == 4, "UpdateLanes keeps one register per lane");
  // Locals, so that the registers stay in machine registers and the
  // processor overlaps the four independent chains.
  uint16_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  for (int i = 1; i <= n; ++i) {
    uint8_t x = chunk[i - 1];
    int low = i & 0xFF;
    if (low != kLanes[0].skip) a = Crc16Step(a, x);
    if (low != kLanes[1].skip) b = Crc16Step(b, x);
    if (low != kLanes[2].skip) c = Crc16Step(c, x);
    if (low != kLanes[3].skip) d = Crc16Step(d, x);
  }
  lanes[0] = static_cast<uint16_t>(a ^ kLanes[0].mask);
  lanes[1] = static_cast<uint16_t>(b ^ kLanes[1].mask);
  lanes[2] = static_cast<uint16_t>(c ^ kLanes[2].mask);
  lanes[3] = static_cast<uint16_t>(d ^ kLanes[3].mask);
}

void ComputeLanes(const uint8_t* data, int32_t length, uint16_t lanes[kLaneCount]) {
  StartLanes(lanes);
  for (int64_t at = 0; at < length; at += kLaneChunkSize) {
    int64_t left = length - at;
    UpdateLanes(lanes, data + at, left < kLaneChunkSize ? static_cast<int>(left) : kLaneChunkSize);
  }
}
