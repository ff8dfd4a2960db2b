// The installer file: program image, zero gap, scrambled header, entries.
// This is the one definition of the layout, the key rules and the scramble;
// the installer and the twpack tool both use it.
//
//   file offset   width     content
//   0             image     the ELF program image (it must end before 46000)
//   image end     to 46000  zero bytes
//   46000         403       the release header, scrambled (see ScrambleHeader)
//   46403         rest      entries 1..19 in ReleaseFileTable order, back to
//                           back, each byte XORed with the entry's EntryKey
//
// The header after unscrambling; offsets are relative to its first byte
// (file offset 46000 + header offset); numbers are unsigned little-endian:
//
//   offset          width  field           meaning
//   0               4      TotalSize       length of the whole file in bytes
//   4 + 13(n-1)     13     EntryName[n]    length byte (0..12), 12 name bytes,
//                                          zero past the length; the 8.3 name
//                                          of ReleaseFileTable[n]. Only the
//                                          packer writes it; the installer
//                                          takes names from its own table.
//   251 + 4(n-1)    4      EntrySize[n]    length of entry n in bytes
//   327 + 4(n-1)    4      EntryOffset[n]  file offset of entry n's first byte
//   403                                    end of header = EntryOffset[1]
//
// A well-formed file has EntryOffset[1] = 46403, EntryOffset[n+1] =
// EntryOffset[n] + EntrySize[n], EntryOffset[19] + EntrySize[19] = TotalSize
// = the file's length, and every value below 2^31. There is no count field:
// the number of entries is fixed at 19.
#pragma once

#include <cstdint>

constexpr int32_t kHeaderOffset = 46000;
constexpr int32_t kHeaderSize = 403;
constexpr int32_t kFirstEntryOffset = kHeaderOffset + kHeaderSize;  // 46403
constexpr int kEntryCount = 19;

// Header fields, as offsets from the header's first byte; n = 1..19.
constexpr int kTotalSizeField = 0;
constexpr int kEntryNameWidth = 13;
constexpr int kEntryNameMax = 12;
constexpr int EntryNameField(int n) {
  return 4 + kEntryNameWidth * (n - 1);
}
constexpr int EntrySizeField(int n) {
  return 251 + 4 * (n - 1);
}
constexpr int EntryOffsetField(int n) {
  return 327 + 4 * (n - 1);
}
static_assert(EntryNameField(kEntryCount + 1) == EntrySizeField(1));
static_assert(EntrySizeField(kEntryCount + 1) == EntryOffsetField(1));
static_assert(EntryOffsetField(kEntryCount + 1) == kHeaderSize);

// The release's files in payload order; entry n is ReleaseFileTable[n - 1].
// Extraction names each file from here, never from the header. The names are
// stored in place, not pointed to, which makes the table smaller.
inline constexpr char ReleaseFileTable[kEntryCount][kEntryNameMax + 1] = {
    "TW.EXE",      "TWUTIL.EXE",   "TW01.152",    "TW02.152",    "TW03.152",
    "TW04.152",    "TW05.152",     "MCFILES.ZIP", "MCFILES.LST", "PCFILES.ZIP",
    "PCFILES.LST", "USA-EAST.COS", "TW-USA.TXT",  "TW-EUR.TXT",  "TW-AUS.TXT",
    "TW-LIC.TXT",  "TWNET.050",    "TWHELP.TXT",  "TWHELP.IDX",
};
constexpr const char* ReleaseFileName(int n) {
  return ReleaseFileTable[n - 1];
}

// The date and time every extracted file receives: 1 March 1993, 17:00:00.
struct DateTimeRec {
  uint16_t year, month, day, hour, minute, second;
};
inline constexpr DateTimeRec ReleaseTimestamp = {1993, 3, 1, 17, 0, 0};
// Its DOS packing, for checks: date (year-1980)*512 + month*32 + day = 1A61h,
// time hour*2048 + minute*32 + second/2 = 8800h.
constexpr uint16_t kReleaseDosDate = 0x1A61;
constexpr uint16_t kReleaseDosTime = 0x8800;
static_assert((ReleaseTimestamp.year - 1980) * 512 + ReleaseTimestamp.month * 32 +
                  ReleaseTimestamp.day ==
              kReleaseDosDate);
static_assert(ReleaseTimestamp.hour * 2048 + ReleaseTimestamp.minute * 32 +
                  ReleaseTimestamp.second / 2 ==
              kReleaseDosTime);
// Both in one value, date in the high half: what the installer stamps on
// every file it extracts, and what twpack extract stamps and verify-install
// expects.
constexpr uint32_t kReleaseDosDateTime = uint32_t{kReleaseDosDate} << 16 | kReleaseDosTime;

// Scrambling keys are bytes of the program image itself, taken from the key
// block: bytes that are never 00, which the link places at a fixed file
// offset right behind the ELF and program headers, the interpreter name and
// the notes (cmake/image.ld.in), however the code around them changes.
// A key of 00 would leave the bytes it scrambles as they are. The build
// checks the block's place and bytes in every image it links (twpack
// check-image).
//
//   block byte   key of
//   0..18        entries 1..19 (EntryKey)
//   19..421      header bytes 46000..46402 (HeaderKeyDistance)
//
// The build reads kKeyBlockOffset from this line for the linker script. The
// headers end at 772 today; the link fails, saying so, when they grow into
// the block, and the offset must then move up.
constexpr int32_t kKeyBlockOffset = 784;
constexpr int32_t kKeyBlockSize = kEntryCount + kHeaderSize;
constexpr int32_t kKeyBlockEnd = kKeyBlockOffset + kKeyBlockSize;

// Every key lies in the first 6000 bytes, which every image covers.
constexpr int32_t kKeyAreaEnd = 6000;
static_assert(kKeyBlockEnd <= kKeyAreaEnd);

struct KeyBlock {
  uint8_t bytes[kKeyBlockSize];
};

// Bytes of a xorshift generator from a fixed start, with 00 skipped.
constexpr KeyBlock MakeKeyBlock() {
  KeyBlock block{};
  uint32_t x = 0x2545F491;
  for (int i = 0; i < kKeyBlockSize;) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const auto byte = static_cast<uint8_t>(x >> 24);
    if (byte != 0) block.bytes[i++] = byte;
  }
  return block;
}
inline constexpr KeyBlock kKeyBlock = MakeKeyBlock();
constexpr bool HasZeroByte(const KeyBlock& block) {
  for (uint8_t byte : block.bytes) {
    if (byte == 0) return true;
  }
  return false;
}
static_assert(!HasZeroByte(kKeyBlock));

// EntryKey of entry n is the image byte at kKeyBlockOffset + n - 1.
constexpr int32_t EntryKeyPosition(int n) {
  return kKeyBlockOffset + n - 1;
}

// Header byte p (46000..46402) is XORed with the image byte at
// p - HeaderKeyDistance, the block's bytes 19..421.
constexpr int32_t HeaderKeyDistance = kHeaderOffset - (kKeyBlockOffset + kEntryCount);
static_assert(HeaderKeyDistance > kHeaderSize && HeaderKeyDistance < kHeaderOffset);
static_assert(kFirstEntryOffset - HeaderKeyDistance == kKeyBlockEnd);

// Unsigned little-endian 32-bit fields.
constexpr uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
constexpr void WriteLE32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header accessors. `header` points at the header's first byte (file offset
// 46000); n = 1..19.
constexpr uint32_t HeaderTotalSize(const uint8_t* header) {
  return ReadLE32(header + kTotalSizeField);
}
constexpr uint32_t HeaderEntrySize(const uint8_t* header, int n) {
  return ReadLE32(header + EntrySizeField(n));
}
constexpr uint32_t HeaderEntryOffset(const uint8_t* header, int n) {
  return ReadLE32(header + EntryOffsetField(n));
}

// Pre: `start` holds the first 46403 bytes of an installer file.
// XORs each header byte p with start[p - HeaderKeyDistance]. The key bytes
// lie before the header, so the operation is its own inverse: it scrambles a
// plain header and unscrambles a stored one.
void ScrambleHeader(uint8_t* start);

// Pre: `start` as above, n = 1..19.
inline uint8_t EntryKey(const uint8_t* start, int n) {
  return start[EntryKeyPosition(n)];
}

// Fills EntryName[n]: length byte, the name's bytes, zeros to the field's end.
// A name longer than 12 characters is cut to 12.
void WriteEntryName(uint8_t* header, int n, const char* name);
