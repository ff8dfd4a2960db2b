#include "integrity/lanes.h"

#include <cstring>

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

// The four lanes read the same bytes but for one in 256 each, so most of the
// work is shared. Two facts of the CRC make that possible:
//
//  1. Linearity. A register r followed by bytes d1..dL (L >= 2) ends where a
//     register of 0 ends after (d1 ^ hi(r), d2 ^ lo(r), d3, ..., dL). So
//       crc(r, run) = crc(0, run) ^ shift(r, L),
//       shift(r, L) = D[L][hi(r)] ^ D[L-1][lo(r)],
//     where D[d][b] is the register that byte b leaves behind, starting from
//     0, once d-1 zero bytes have followed it. D[1] is the byte table of
//     crc16.h.
//  2. Slicing. Eight bytes at once, in one step of one chain:
//       crc(r, b0..b7) = D[8][b0 ^ hi(r)] ^ D[7][b1 ^ lo(r)] ^ D[6][b2] ^ ... ^ D[1][b7].
//
// A block of 256 bytes (counted from the start of its chunk) holds one skipped
// position per lane: 0-based offset (skip - 1) mod 256. Sorted, they cut the
// block into four runs, each ended by one lane's skipped byte s:
//     lane 2 at  59: run    0..58,   59 bytes
//     lane 3 at 128: run   60..127,  68 bytes
//     lane 4 at 230: run  129..229, 101 bytes
//     lane 1 at 255: run  231..254,  24 bytes
// One chain computes c = crc(0, run), sliced, and c1 = crc(c, s). The lane
// that skips s takes shift(v, L) ^ c, the other three shift(v, L + 1) ^ c1:
// four chains of one byte each become one chain of eight bytes, plus four
// shifts of two look-ups per run. The rest of a chunk that does not fill a
// block goes byte by byte as the definition says.
//
// Against the former loop, which ran four one-byte chains and tested each
// byte against the four skips: about 1.7 GB/s against 320 MB/s of processor
// time (bench/bench_lanes.cpp, built with the installer's flags, on a
// 2.1 GHz EPYC). Slicing sixteen bytes at a time came out no faster there.
//
// The tables are built on first use: 10 KB of uninitialized data, no bytes
// in the image's file. Nothing else reads the constant byte table of
// crc16.h, so the image no longer carries it.
namespace {

struct Run {
  int length;  // bytes before the skipped one
  int lane;    // whose skip ends the run
};

struct BlockRuns {
  Run run[kLaneCount];
};

constexpr int SkipOffset(int lane) {
  return (kLanes[lane].skip + 255) & 0xFF;
}

constexpr BlockRuns MakeBlockRuns() {
  BlockRuns b{};
  int order[kLaneCount];
  for (int k = 0; k < kLaneCount; ++k) order[k] = k;
  for (int i = 0; i < kLaneCount; ++i) {
    for (int j = i + 1; j < kLaneCount; ++j) {
      if (SkipOffset(order[j]) < SkipOffset(order[i])) {
        int t = order[i];
        order[i] = order[j];
        order[j] = t;
      }
    }
  }
  int from = 0;
  for (int i = 0; i < kLaneCount; ++i) {
    b.run[i] = {SkipOffset(order[i]) - from, order[i]};
    from = SkipOffset(order[i]) + 1;
  }
  return b;
}

constexpr BlockRuns kBlockRuns = MakeBlockRuns();

constexpr bool RunsFitTheTables() {
  int covered = 0;
  for (const Run& r : kBlockRuns.run) {
    if (r.length < 2) return false;  // shift(r, L) needs L >= 2
    covered += r.length + 1;
  }
  return covered == 256;  // the last skip ends the block
}
static_assert(RunsFitTheTables(),
              "every run must hold at least two bytes and the block end in a skip");

// Rows of D kept: distances 1..8 for slicing, then L - 1, L and L + 1 for each run.
constexpr int kSliceRows = 8;
constexpr int kRowCount = kSliceRows + 3 * kLaneCount;

constexpr int RowDistance(int row) {
  return row < kSliceRows
             ? row + 1
             : kBlockRuns.run[(row - kSliceRows) / 3].length - 1 + (row - kSliceRows) % 3;
}

// Row i holds D[RowDistance(i)] of the math above: rows 0..7 are D[1]..D[8].
uint16_t Rows[kRowCount][256];
bool TablesReady;

void BuildTables() {
  uint16_t* one = Rows[0];
  for (int b = 0; b < 256; ++b) {
    uint16_t r = static_cast<uint16_t>(b << 8);
    for (int bit = 0; bit < 8; ++bit) {
      r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ kCrc16Poly : r << 1);
    }
    one[b] = r;
  }
  uint16_t cur[256];
  std::memcpy(cur, one, sizeof cur);
  for (int d = 1;; ++d) {
    bool more = false;
    for (int row = 0; row < kRowCount; ++row) {
      if (RowDistance(row) == d) std::memcpy(Rows[row], cur, sizeof cur);
      more = more || RowDistance(row) > d;
    }
    if (!more) break;
    // One more zero byte behind each.
    for (uint16_t& v : cur) v = static_cast<uint16_t>(one[v >> 8] ^ (v << 8));
  }
  TablesReady = true;
}

[[gnu::always_inline]] inline uint16_t Step(uint16_t crc, uint8_t b) {
  return static_cast<uint16_t>(Rows[0][(crc >> 8) ^ b] ^ (crc << 8));
}

// crc(0, bytes): the first length mod 8 bytes straight from the tables (the
// register is still 0 there), then eight at a time.
uint16_t RunCrc(const uint8_t* p, int length) {
  uint16_t c = 0;
  for (int k = length & 7; k > 0; --k) c ^= Rows[k - 1][*p++];
  for (length >>= 3; length > 0; --length, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap64(w);
    // Bytes 2..7 do not depend on the register: only the last two look-ups
    // wait for the previous word.
    uint16_t rest = Rows[5][(w >> 16) & 0xFF] ^ Rows[4][(w >> 24) & 0xFF] ^
                    Rows[3][(w >> 32) & 0xFF] ^ Rows[2][(w >> 40) & 0xFF] ^
                    Rows[1][(w >> 48) & 0xFF] ^ Rows[0][w >> 56];
    c = static_cast<uint16_t>(rest ^ Rows[7][(w & 0xFF) ^ (c >> 8)] ^
                              Rows[6][((w >> 8) & 0xFF) ^ (c & 0xFF)]);
  }
  return c;
}

void UpdateBlock(uint16_t v[kLaneCount], const uint8_t* block) {
  for (int r = 0; r < kLaneCount; ++r) {
    const Run& run = kBlockRuns.run[r];
    const uint16_t c = RunCrc(block, run.length);
    block += run.length;
    const uint16_t c1 = Step(c, *block++);
    const uint16_t* rows = Rows[kSliceRows + 3 * r];  // D[L - 1], D[L], D[L + 1]
    for (int k = 0; k < kLaneCount; ++k) {
      const bool skips = k == run.lane;
      const uint16_t* hi = rows + (skips ? 256 : 512);
      const uint16_t* lo = rows + (skips ? 0 : 256);
      v[k] = static_cast<uint16_t>(hi[v[k] >> 8] ^ lo[v[k] & 0xFF] ^ (skips ? c : c1));
    }
  }
}

}  // namespace

void UpdateLanes(uint16_t lanes[kLaneCount], const uint8_t* chunk, int n) {
  if (!TablesReady) BuildTables();
  uint16_t v[kLaneCount];
  for (int k = 0; k < kLaneCount; ++k) v[k] = lanes[k];
  int i = 0;
  for (; i + 256 <= n; i += 256) UpdateBlock(v, chunk + i);
  for (; i < n; ++i) {
    for (int k = 0; k < kLaneCount; ++k) {
      if (((i + 1) & 0xFF) != kLanes[k].skip) v[k] = Step(v[k], chunk[i]);
    }
  }
  for (int k = 0; k < kLaneCount; ++k) lanes[k] = static_cast<uint16_t>(v[k] ^ kLanes[k].mask);
}

void ComputeLanes(const uint8_t* data, int32_t length, uint16_t lanes[kLaneCount]) {
  StartLanes(lanes);
  for (int64_t at = 0; at < length; at += kLaneChunkSize) {
    int64_t left = length - at;
    UpdateLanes(lanes, data + at, left < kLaneChunkSize ? static_cast<int>(left) : kLaneChunkSize);
  }
}
