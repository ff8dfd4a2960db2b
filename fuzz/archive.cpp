// The release archive test's parts: the trailer, hex parsing, the window
// rule and the four lanes, each against plain code written here (the lanes
// against a CRC table built here bit by bit), and the installer's own pass
// over the archive as a file (kept in memory, platform/memory).
//
// Input:
//   byte 0        flags: kSeal writes a trailer for the archive, kLowerCase
//                 writes its digits in lower case
//   bytes 1, 2    the archive's length, below 36000 (three chunks)
//   bytes 3, 4    for kSeal: the stored length is length + 2 minus this
//                 (signed), so both ends of the window are reached
//   bytes 5..12   a covered length and a size for the window rule alone
//   the rest      the archive's bytes, repeated to its length
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "integrity/archive_trailer.h"
#include "integrity/hex.h"
#include "integrity/lanes.h"
#include "integrity/release_checksums.h"
#include "platform/dos_file.h"
#include "platform/memory/memory_files.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kSeal = 1, kLowerCase = 2;
constexpr int kBarRow = 15, kBarCol = 12, kBarCells = 57;
constexpr uint8_t kBarAttr = 0x70;  // AttrCode 212 as shown, in colour and monochrome

// CRC-16/XMODEM one bit at a time: polynomial 1021h, most significant bit
// first, nothing reflected.
uint16_t BitCrc(uint16_t crc, uint8_t byte) {
  crc ^= static_cast<uint16_t>(byte << 8);
  for (int bit = 0; bit < 8; ++bit)
    crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  return crc;
}

// The same a byte at a time: the register after each (register, byte) pair
// is the entry for the register's high byte xor the byte, found bit by bit,
// xor the register's low byte moved up (checked against BitCrc for a spread
// of registers and bytes as the table is made).
struct ByteSteps {
  uint16_t after[256];
};
ByteSteps MakeByteSteps() {
  ByteSteps t;
  for (int i = 0; i < 256; ++i) t.after[i] = BitCrc(0, static_cast<uint8_t>(i));
  for (uint32_t crc = 0; crc <= 0xFFFF; crc += 0x0101) {
    for (int b = 0; b < 256; b += 17) {
      const uint16_t byTable = static_cast<uint16_t>(t.after[(crc >> 8) ^ b] ^ (crc << 8));
      FUZZ_CHECK(byTable == BitCrc(static_cast<uint16_t>(crc), static_cast<uint8_t>(b)),
                 "the harness's byte table");
    }
  }
  return t;
}
const ByteSteps kSteps = MakeByteSteps();

// The four lanes over the first `covered` bytes, in chunks of 16384 from
// offset 0: in each chunk, positions i = 1.. with i mod 256 equal to a
// lane's skip are left out of that lane, and the masks are applied at the
// chunk's end. All four in one pass, each byte loaded once; and outside the
// sanitizers and coverage (their checks here took 28% of the target's perf
// samples, 11% without), in a loop that is not under test and reads no
// further than `covered`, which never exceeds the data's size.
[[clang::no_sanitize("address", "undefined", "coverage")]] std::vector<uint16_t> PlainLanes(
    const std::vector<uint8_t>& data, int64_t covered) {
  const uint8_t* bytes = data.data();
  uint16_t value[kLaneCount];
  for (int k = 0; k < kLaneCount; ++k) value[k] = kLanes[k].initial;
  for (int64_t chunk = 0; chunk < covered; chunk += 16384) {
    const int64_t n = std::min<int64_t>(16384, covered - chunk);
    for (int64_t i = 1; i <= n; ++i) {
      const uint8_t byte = bytes[chunk + i - 1];
      for (int k = 0; k < kLaneCount; ++k) {
        if (i % 256 != kLanes[k].skip)
          value[k] = static_cast<uint16_t>(kSteps.after[(value[k] >> 8) ^ byte] ^ (value[k] << 8));
      }
    }
    for (int k = 0; k < kLaneCount; ++k) value[k] ^= kLanes[k].mask;
  }
  return std::vector<uint16_t>(value, value + kLaneCount);
}

// A digit's value: its code minus 48 up to '9'; otherwise its code, a to z
// upper-cased, minus 55. Values build up modulo 2^32 (HexToLong) or modulo
// 2^16 after every step (HexToWord).
int64_t PlainDigit(uint8_t c) {
  if (c <= '9') return c - 48;
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  return c - 55;
}
int32_t PlainHexLong(const uint8_t* text, int len) {
  int64_t value = 0;
  for (int i = 0; i < len; ++i) value = (value * 16 + PlainDigit(text[i])) & 0xFFFFFFFF;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}
uint16_t PlainHexWord(const uint8_t* text, int len) {
  int64_t value = 0;
  for (int i = 0; i < len; ++i) value = (value * 16 + PlainDigit(text[i])) & 0xFFFF;
  return static_cast<uint16_t>(value);
}

// A covered length stays when size - 8192 <= it <= size; otherwise the whole
// archive is covered.
int64_t PlainWindow(int64_t covered, int64_t size) {
  return covered >= size - 8192 && covered <= size ? covered : size;
}

void PutHex(uint8_t* at, uint32_t value, int digits, bool lower) {
  const char* set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i, value >>= 4) at[i] = static_cast<uint8_t>(set[value & 15]);
}

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr const char* path = "TW152OS2.ZIP";
  if (size < 13) return 0;
  const uint8_t flags = data[0];
  const int32_t length = (data[1] | data[2] << 8) % 36000;
  const int16_t sealDelta = static_cast<int16_t>(data[3] | data[4] << 8);

  // The window rule on its own, for any covered length and any size a
  // directory search can report (0 to 2^31 - 1).
  const int32_t anyCovered = Le32(data + 5);
  const int32_t anySize = Le32(data + 9) & 0x7FFFFFFF;
  FUZZ_CHECK(ApplyCoveredWindow(anyCovered, anySize) == PlainWindow(anyCovered, anySize),
             std::to_string(anyCovered) + " in " + std::to_string(anySize));

  // Kept from input to input: fresh memory each time cost page faults.
  static std::vector<uint8_t> archive;
  archive.assign(static_cast<size_t>(length), 0);
  if (size > 13) {
    for (size_t at = 0; at < archive.size(); at += size - 13)
      memcpy(archive.data() + at, data + 13, std::min(size - 13, archive.size() - at));
  }

  // Hex parsing of any bytes, any length up to 12.
  for (size_t at = 13; at < size && at < 13 + 64; at += 7) {
    const int len = static_cast<int>(std::min<size_t>(size - at, (at % 13)));
    FUZZ_CHECK(
        HexToLong(reinterpret_cast<const char*>(data + at), len) == PlainHexLong(data + at, len),
        "HexToLong");
    FUZZ_CHECK(
        HexToWord(reinterpret_cast<const char*>(data + at), len) == PlainHexWord(data + at, len),
        "HexToWord");
  }
  if (length < kTrailerDistanceFromEnd) return 0;  // no trailer: the test fails before the lanes

  uint8_t* trailer = archive.data() + length - kTrailerDistanceFromEnd;
  const int64_t stored = static_cast<int64_t>(length) + 2 - sealDelta;
  const bool sealing = (flags & kSeal) && stored >= 0 && stored <= 0xFFFFF;
  const int64_t sealCovered = PlainWindow(stored - 2, length);
  // The seal is consistent when the lanes stop before the trailer they are
  // written into.
  const bool consistent = sealing && sealCovered <= length - kTrailerDistanceFromEnd;
  std::vector<uint16_t> sealLanes;
  if (sealing) {
    const std::vector<uint16_t>& lanes = sealLanes = PlainLanes(archive, sealCovered);
    PutHex(trailer + kStoredLengthAt, static_cast<uint32_t>(stored), kStoredLengthDigits,
           flags & kLowerCase);
    for (int k = 0; k < kLaneCount; ++k)
      PutHex(trailer + kLaneValueAt + k * kLaneValueDigits, lanes[k], kLaneValueDigits,
             flags & kLowerCase);
  }

  const char* text = reinterpret_cast<const char*>(trailer);
  const int64_t covered = PlainWindow(PlainHexLong(trailer + 5, 5) - 2, length);
  FUZZ_CHECK(TrailerCoveredLength(text, length) == covered, "covered length");
  // (A consistent seal covers the same bytes, which the trailer left alone.)
  const std::vector<uint16_t> plainLanes = consistent ? sealLanes : PlainLanes(archive, covered);
  bool plainMatch = true;
  for (int k = 0; k < kLaneCount; ++k) {
    const uint16_t stored = PlainHexWord(trailer + 10 + 4 * k, 4);
    FUZZ_CHECK(TrailerLaneValue(text, k) == stored, "lane value " + std::to_string(k));
    plainMatch = plainMatch && stored == plainLanes[k];
  }

  // The lanes three ways: all four in one pass, each alone, and the
  // installer's pass over the archive file with its progress bar.
  uint16_t lanes[kLaneCount];
  ComputeLanes(archive.data(), static_cast<int32_t>(covered), lanes);
  for (int k = 0; k < kLaneCount; ++k) FUZZ_CHECK(lanes[k] == plainLanes[k], "ComputeLanes");
  for (int k = 0; k < kLaneCount; ++k) {
    uint16_t value = kLanes[k].initial;
    for (int64_t chunk = 0; chunk < covered; chunk += kLaneChunkSize) {
      const int n = static_cast<int>(std::min<int64_t>(kLaneChunkSize, covered - chunk));
      value = UpdateLane(value, kLanes[k].skip, kLanes[k].mask, archive.data() + chunk, n);
    }
    FUZZ_CHECK(value == plainLanes[k], "UpdateLane " + std::to_string(k));
  }
  MemoryFilePut(path, archive.data(), archive.size());
  for (size_t i = 0; i < sizeof VideoMemory; ++i) VideoMemory[i] = static_cast<uint8_t>(i * 13);
  static uint8_t screen[sizeof VideoMemory];
  memcpy(screen, VideoMemory, sizeof VideoMemory);
  const int16_t handle = DosOpen(path);
  FUZZ_CHECK(handle >= 0, path);
  uint16_t fromFile[kLaneCount];
  ComputeReleaseChecksums(handle, static_cast<int32_t>(covered), fromFile);
  DosClose(handle);
  FUZZ_CHECK(MemoryOpenHandles() == 0, "the archive left open");
  MemoryFilesClear();  // what an input allocates it frees, or libFuzzer looks for leaks
  for (int k = 0; k < kLaneCount; ++k) FUZZ_CHECK(fromFile[k] == plainLanes[k], "from the file");
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const size_t at = (row * kScreenCols + col) * 2;
      const bool bar = row == kBarRow && col >= kBarCol && col < kBarCol + kBarCells;
      FUZZ_CHECK(VideoMemory[at] == screen[at], "a character changed");
      const uint8_t want = bar && covered > 0 ? kBarAttr : screen[at + 1];
      FUZZ_CHECK(VideoMemory[at + 1] == want,
                 "attribute at row " + std::to_string(row) + " column " + std::to_string(col));
    }
  }

  FUZZ_CHECK(TrailerMatches(text, lanes) == plainMatch, "TrailerMatches");
  FUZZ_CHECK(!consistent || plainMatch, "a sealed archive fails");

  // A changed byte shows in at least three lanes.
  if (covered > 0) {
    const size_t at = (data[5] | data[6] << 8 | data[7] << 16) % static_cast<size_t>(covered);
    archive[at] ^= static_cast<uint8_t>(data[8] | 1);
    uint16_t changed[kLaneCount];
    ComputeLanes(archive.data(), static_cast<int32_t>(covered), changed);
    int differ = 0;
    for (int k = 0; k < kLaneCount; ++k) differ += changed[k] != lanes[k];
    FUZZ_CHECK(differ >= 3,
               "a byte at " + std::to_string(at) + " changed " + std::to_string(differ) + " lanes");
  }
  return 0;
}
