// The lane pass over 1 MiB, cut into 16384-byte chunks as the installer
// reads it: the four lanes in one pass (as shipped, a skip test at every
// position), the same split at the skip positions instead, four separate
// passes, and one lane alone.
// Run with `make bench`.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "integrity/crc16.h"
#include "integrity/lanes.h"

namespace {

constexpr int kBytes = 1 << 20;

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::mt19937 gen(42);
    std::vector<uint8_t> d(kBytes);
    for (uint8_t& b : d) b = static_cast<uint8_t>(gen());
    return d;
  }();
  return data;
}

// The alternative to the shipped per-position skip test: walk each
// 256-byte block as runs in which all four lanes step, broken at the four
// skip offsets, where the other three step alone.
struct SkipPoint {
  int offset;  // 0-based offset within a 256-byte block
  int lane;
};

std::array<SkipPoint, kLaneCount> SortedSkips() {
  std::array<SkipPoint, kLaneCount> points;
  for (int k = 0; k < kLaneCount; ++k) points[k] = {(kLanes[k].skip + 255) & 0xFF, k};
  std::sort(points.begin(), points.end(),
            [](const SkipPoint& x, const SkipPoint& y) { return x.offset < y.offset; });
  return points;
}

void UpdateLanesSplitAtSkips(uint16_t lanes[kLaneCount], const uint8_t* chunk, int n) {
  static const std::array<SkipPoint, kLaneCount> skips = SortedSkips();
  uint16_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  for (int start = 0; start < n; start += 256) {
    const uint8_t* block = chunk + start;
    int len = std::min(256, n - start);
    int pos = 0;
    for (int s = 0;; ++s) {
      int stop = s < kLaneCount && skips[s].offset < len ? skips[s].offset : len;
      for (; pos < stop; ++pos) {
        uint8_t x = block[pos];
        a = Crc16Step(a, x);
        b = Crc16Step(b, x);
        c = Crc16Step(c, x);
        d = Crc16Step(d, x);
      }
      if (pos == len) break;
      uint8_t x = block[pos++];
      int lane = skips[s].lane;
      if (lane != 0) a = Crc16Step(a, x);
      if (lane != 1) b = Crc16Step(b, x);
      if (lane != 2) c = Crc16Step(c, x);
      if (lane != 3) d = Crc16Step(d, x);
    }
  }
  lanes[0] = a ^ kLanes[0].mask;
  lanes[1] = b ^ kLanes[1].mask;
  lanes[2] = c ^ kLanes[2].mask;
  lanes[3] = d ^ kLanes[3].mask;
}

template <typename PerChunk>
void OverChunks(benchmark::State& state, PerChunk perChunk) {
  const std::vector<uint8_t>& data = Data();
  for (auto _ : state) {
    uint16_t lanes[kLaneCount];
    StartLanes(lanes);
    for (int at = 0; at < kBytes; at += kLaneChunkSize) perChunk(lanes, data.data() + at);
    benchmark::DoNotOptimize(lanes);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_FourLanesOnePass(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    UpdateLanes(lanes, chunk, kLaneChunkSize);
  });
}

void BM_FourLanesOnePassSplitAtSkips(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    UpdateLanesSplitAtSkips(lanes, chunk, kLaneChunkSize);
  });
}

void BM_FourSeparatePasses(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    for (int k = 0; k < kLaneCount; ++k) {
      lanes[k] = UpdateLane(lanes[k], kLanes[k].skip, kLanes[k].mask, chunk, kLaneChunkSize);
    }
  });
}

void BM_OneLane(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    lanes[0] = UpdateLane(lanes[0], kLanes[0].skip, kLanes[0].mask, chunk, kLaneChunkSize);
  });
}

BENCHMARK(BM_FourLanesOnePass);
BENCHMARK(BM_FourLanesOnePassSplitAtSkips);
BENCHMARK(BM_FourSeparatePasses);
BENCHMARK(BM_OneLane);

}  // namespace

BENCHMARK_MAIN();
