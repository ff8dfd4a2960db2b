// The lane pass over 1 MiB, cut into 16384-byte chunks as the installer
// reads it: the four lanes as shipped (src/integrity/lanes.cpp, compiled here
// with the installer image's optimisation flags), the former loop that tested
// every byte against the four skips, and one lane alone by its definition.
// Run with `make bench`.
#include <benchmark/benchmark.h>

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

// The former single pass: four table chains, one byte at a time.
void UpdateLanesByteAtATime(uint16_t lanes[kLaneCount], const uint8_t* chunk, int n) {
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

void BM_FourLanes(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    UpdateLanes(lanes, chunk, kLaneChunkSize);
  });
}

void BM_FourLanesByteAtATime(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    UpdateLanesByteAtATime(lanes, chunk, kLaneChunkSize);
  });
}

void BM_OneLaneByDefinition(benchmark::State& state) {
  OverChunks(state, [](uint16_t* lanes, const uint8_t* chunk) {
    lanes[0] = UpdateLane(lanes[0], kLanes[0].skip, kLanes[0].mask, chunk, kLaneChunkSize);
  });
}

BENCHMARK(BM_FourLanes);
BENCHMARK(BM_FourLanesByteAtATime);
BENCHMARK(BM_OneLaneByDefinition);

}  // namespace

BENCHMARK_MAIN();
