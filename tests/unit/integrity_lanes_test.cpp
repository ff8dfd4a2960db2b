// The four checksum lanes: the single-pass form against the one-lane
// definition, the skipped positions, the per-chunk mask and the window rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "integrity/archive_trailer.h"
#include "integrity/crc16.h"
#include "integrity/lanes.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed = 1) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(gen());
  return out;
}

// The lanes by their definition: each lane on its own, chunk by chunk.
std::vector<uint16_t> ReferenceLanes(const std::vector<uint8_t>& data, size_t length) {
  std::vector<uint16_t> lanes;
  for (const LaneConstants& c : kLanes) {
    uint16_t v = c.initial;
    for (size_t at = 0; at < length; at += kLaneChunkSize) {
      int n = static_cast<int>(std::min<size_t>(kLaneChunkSize, length - at));
      v = UpdateLane(v, c.skip, c.mask, data.data() + at, n);
    }
    lanes.push_back(v);
  }
  return lanes;
}

std::vector<uint16_t> FastLanes(const std::vector<uint8_t>& data, size_t length) {
  uint16_t lanes[kLaneCount];
  ComputeLanes(data.data(), static_cast<int32_t>(length), lanes);
  return {lanes, lanes + kLaneCount};
}

// 1-based position in a chunk that lane k leaves out first.
int FirstSkipped(int lane) {
  return kLanes[lane].skip == 0 ? 256 : kLanes[lane].skip;
}

TEST(Lanes, SinglePassEqualsEachLaneOnItsOwn) {
  std::vector<uint8_t> data = RandomBytes(3 * kLaneChunkSize + 500);
  std::vector<size_t> lengths = {0,    1,     2,     255,   256,   257,   511,        512,
                                 1000, 16383, 16384, 16385, 32768, 40000, data.size()};
  // Ends just before, on and after every skip position.
  for (int k = 0; k < kLaneCount; ++k) {
    for (int d : {-1, 0, 1}) lengths.push_back(static_cast<size_t>(FirstSkipped(k) + 256 + d));
  }
  for (size_t len : lengths) EXPECT_EQ(FastLanes(data, len), ReferenceLanes(data, len)) << len;
}

// A short read makes a short chunk anywhere in the archive, so the pass must
// agree with the definition for every chunk length, not only full chunks and
// a last one.
TEST(Lanes, ChunksOfAnyLengthFollowTheDefinition) {
  std::vector<uint8_t> data = RandomBytes(kLaneChunkSize, 7);
  std::mt19937 gen(3);
  std::vector<int> lengths = {1,  2,   7,   8,   9,    59,    60,
                              61, 255, 256, 257, 4095, 16383, kLaneChunkSize};
  for (int i = 0; i < 40; ++i) lengths.push_back(1 + static_cast<int>(gen() % kLaneChunkSize));
  uint16_t lanes[kLaneCount];
  StartLanes(lanes);
  std::vector<uint16_t> reference(lanes, lanes + kLaneCount);
  for (int n : lengths) {
    const uint8_t* chunk = data.data() + (kLaneChunkSize - n);  // any alignment
    UpdateLanes(lanes, chunk, n);
    for (int k = 0; k < kLaneCount; ++k) {
      reference[k] = UpdateLane(reference[k], kLanes[k].skip, kLanes[k].mask, chunk, n);
      ASSERT_EQ(lanes[k], reference[k]) << "lane " << k + 1 << ", chunk of " << n;
    }
  }
}

TEST(Lanes, ChangedByteAtOneLanesSkipShowsInTheOtherThree) {
  std::vector<uint8_t> data = RandomBytes(2 * kLaneChunkSize);
  std::vector<uint16_t> base = FastLanes(data, data.size());
  for (int k = 0; k < kLaneCount; ++k) {
    // In the first chunk and, counted from its own start, in the second.
    for (size_t pos : {size_t(FirstSkipped(k)), size_t(FirstSkipped(k) + 512),
                       size_t(kLaneChunkSize + FirstSkipped(k))}) {
      std::vector<uint8_t> changed = data;
      changed[pos - 1] ^= 0x40;
      std::vector<uint16_t> lanes = FastLanes(changed, changed.size());
      for (int other = 0; other < kLaneCount; ++other) {
        if (other == k) {
          EXPECT_EQ(lanes[other], base[other]) << "lane " << k + 1 << " reads position " << pos;
        } else {
          EXPECT_NE(lanes[other], base[other]) << "lane " << other + 1 << " misses " << pos;
        }
      }
    }
  }
}

TEST(Lanes, MaskIsAppliedOncePerChunk) {
  std::vector<uint8_t> data = RandomBytes(kLaneChunkSize + 1);
  std::vector<uint16_t> one = FastLanes(data, kLaneChunkSize);
  std::vector<uint16_t> two = FastLanes(data, kLaneChunkSize + 1);
  std::vector<uint16_t> start = FastLanes(data, 0);
  for (int k = 0; k < kLaneCount; ++k) {
    EXPECT_EQ(start[k], kLanes[k].initial) << "no chunk, no mask";
    uint16_t unmasked = kLanes[k].initial;
    for (int i = 1; i <= kLaneChunkSize; ++i) {
      if ((i & 0xFF) != kLanes[k].skip) unmasked = Crc16Step(unmasked, data[i - 1]);
    }
    EXPECT_EQ(one[k], unmasked ^ kLanes[k].mask);
    // The 16385th byte starts a second chunk: position 1 there, then a mask.
    EXPECT_EQ(two[k], Crc16Step(one[k], data[kLaneChunkSize]) ^ kLanes[k].mask);
  }
}

std::string TrailerWithStoredLength(int32_t stored) {
  char text[kTrailerSize + 1];
  std::snprintf(text, sizeof text, "SEAL:%05X%-57s", static_cast<unsigned>(stored) & 0xFFFFF, "");
  return text;
}

TEST(CoveredWindow, AcceptsOnlyLengthsFromSizeMinus8192ToSize) {
  struct Row {
    int32_t size;
    int32_t stored;
    int32_t covered;
  } rows[] = {
      {100000, 100002, 100000},  // size + 2: the whole archive, as stored
      {100000, 100000 - 8190, 100000 - 8192},
      {100000, 100003, 100000},  // one past: whole archive
      {100000, 100000 - 8191, 100000},
      {100000, 50000, 100000},
      {5000, 0, -2},  // small archive: the window reaches below 0
      {5000, 1, -1},
      {1200000, 0xFFFFF, 1200000},  // > 1056765 bytes: never in the window
  };
  for (const Row& r : rows) {
    std::string trailer = TrailerWithStoredLength(r.stored);
    EXPECT_EQ(TrailerCoveredLength(trailer.c_str(), r.size), r.covered)
        << "size " << r.size << " stored " << r.stored;
  }
}

TEST(CoveredWindow, TrailerLaneValuesReadInAnyCase) {
  std::string trailer = TrailerWithStoredLength(0x12345);
  trailer.replace(kLaneValueAt, 16, "abcd00FFfEdC1a2B");
  const uint16_t lanes[kLaneCount] = {0xABCD, 0x00FF, 0xFEDC, 0x1A2B};
  EXPECT_TRUE(TrailerMatches(trailer.c_str(), lanes));
  for (int k = 0; k < kLaneCount; ++k) {
    uint16_t off[kLaneCount] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    off[k] ^= 1;
    EXPECT_FALSE(TrailerMatches(trailer.c_str(), off)) << "lane " << k + 1;
  }
}

}  // namespace
