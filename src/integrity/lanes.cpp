#include "integrity/lanes.h"

#include "integrity/crc16.h"

namespace {

// Within each 256-byte block of a chunk (0-based offsets), lane k leaves out
// offset (skip - 1) & FFh: the 1-based position i with (i & FFh) == skip.
// UpdateLanes walks a block as runs in which all four lanes step, broken at
// these four offsets in ascending order. Splitting beats testing every
// position against four skips (see bench/bench_lanes.cpp).
struct SkipPoint {
  int offset;
  int lane;
};

struct SkipPlan {
  SkipPoint point[kLaneCount];
};

constexpr SkipPlan MakeSkipPlan() {
  SkipPlan plan{};
  for (int k = 0; k < kLaneCount; ++k) {
    SkipPoint p{(kLanes[k].skip + 255) & 0xFF, k};
    int at = k;
    while (at > 0 && plan.point[at - 1].offset > p.offset) {
      plan.point[at] = plan.point[at - 1];
      --at;
    }
    plan.point[at] = p;
  }
  return plan;
}

constexpr SkipPlan kSkipPlan = MakeSkipPlan();
constexpr int kBlock = 256;

// The four registers live in locals so that the compiler keeps them in
// registers and the processor can overlap the four independent chains.
inline void StepAll(uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d, const uint8_t* p,
                    const uint8_t* end) {
  for (; p < end; ++p) {
    uint8_t x = *p;
    a = Crc16Step(a, x);
    b = Crc16Step(b, x);
    c = Crc16Step(c, x);
    d = Crc16Step(d, x);
  }
}

inline void StepAllBut(int lane, uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d, uint8_t x) {
  if (lane != 0) a = Crc16Step(a, x);
  if (lane != 1) b = Crc16Step(b, x);
  if (lane != 2) c = Crc16Step(c, x);
  if (lane != 3) d = Crc16Step(d, x);
}

}  // namespace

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

void UpdateLanes(uint16_t lanes[kLaneCount], const uint8_t* chunk, int n) {
  static_assert(kLaneCount == 4, "UpdateLanes keeps one register per lane");
  uint16_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  for (int start = 0; start < n; start += kBlock) {
    const uint8_t* block = chunk + start;
    int len = n - start < kBlock ? n - start : kBlock;
    int pos = 0;
    for (const SkipPoint& skip : kSkipPlan.point) {
      if (skip.offset >= len) break;
      StepAll(a, b, c, d, block + pos, block + skip.offset);
      StepAllBut(skip.lane, a, b, c, d, block[skip.offset]);
      pos = skip.offset + 1;
    }
    StepAll(a, b, c, d, block + pos, block + len);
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
