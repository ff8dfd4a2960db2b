#include <gtest/gtest.h>

#include <set>

#include "payload/release_layout.h"
#include "payload_fixture.h"
#include "platform/file_ops.h"

using payload_test::Bytes;

namespace {

TEST(ReleaseLayout, HeaderFieldsRoundTripLittleEndian) {
  uint8_t header[kHeaderSize] = {};
  WriteLE32(header + kTotalSizeField, 0x01020304);
  for (int n = 1; n <= kEntryCount; ++n) {
    WriteLE32(header + EntrySizeField(n), 0xA0000000u + n);
    WriteLE32(header + EntryOffsetField(n), 0x7FFFFF00u + n);
  }
  // Raw bytes at the format's offsets: TotalSize at 0, EntrySize[1] at 251,
  // EntrySize[19] at 323, EntryOffset[1] at 327, EntryOffset[19] at 399.
  EXPECT_EQ(header[0], 0x04);
  EXPECT_EQ(header[3], 0x01);
  EXPECT_EQ(header[251], 0x01);
  EXPECT_EQ(header[254], 0xA0);
  EXPECT_EQ(header[323], 19);
  EXPECT_EQ(header[327], 0x01);
  EXPECT_EQ(header[399], 0x13);
  EXPECT_EQ(header[402], 0x7F);
  EXPECT_EQ(HeaderTotalSize(header), 0x01020304u);
  for (int n = 1; n <= kEntryCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(HeaderEntrySize(header, n), 0xA0000000u + n);
    EXPECT_EQ(HeaderEntryOffset(header, n), 0x7FFFFF00u + n);
  }
}

TEST(ReleaseLayout, EntryNameFieldHoldsLengthNameAndZeros) {
  uint8_t header[kHeaderSize];
  std::memset(header, 0xEE, sizeof header);
  WriteEntryName(header, 12, "USA-EAST.COS");
  WriteEntryName(header, 1, "TW.EXE");
  WriteEntryName(header, 2, "ABCDEFGHIJKLMNOP");  // cut to 12
  const uint8_t* tw = header + 4;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tw), 13),
            std::string("\x06TW.EXE\0\0\0\0\0\0", 13));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 17), 13),
            "\x0C"
            "ABCDEFGHIJKL");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + EntryNameField(12)), 13),
            "\x0C"
            "USA-EAST.COS");
  EXPECT_EQ(header[30], 0xEE);  // entry 3's field is untouched
}

TEST(ReleaseLayout, TableNamesAreDistinct83Names) {
  std::set<std::string> names;
  for (int n = 1; n <= kEntryCount; ++n) {
    EXPECT_LE(std::strlen(ReleaseFileName(n)), 12u) << n;
    names.insert(ReleaseFileName(n));
  }
  EXPECT_EQ(names.size(), 19u);
}

TEST(ReleaseLayout, TimestampPacksToFirstOfMarch1993At1700) {
  const DateTimeRec& t = ReleaseTimestamp;
  EXPECT_EQ(PackDosDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second), 0x1A618800u);
}

// Every key is a byte of the image's key block, which lies past the ELF
// file header and inside the first 6000 bytes; no two keys share a byte.
TEST(ReleaseKeys, PositionsLieInTheKeyBlockAndDiffer) {
  EXPECT_GE(kKeyBlockOffset, 64);  // past the fixed ELF file header
  EXPECT_LE(kKeyBlockEnd, 6000);
  std::set<int32_t> positions;
  for (int n = 1; n <= kEntryCount; ++n) positions.insert(EntryKeyPosition(n));
  for (int32_t p = kHeaderOffset; p < kFirstEntryOffset; ++p)
    positions.insert(p - HeaderKeyDistance);
  EXPECT_EQ(positions.size(), static_cast<size_t>(kEntryCount + kHeaderSize));
  EXPECT_EQ(*positions.begin(), kKeyBlockOffset);
  EXPECT_EQ(*positions.rbegin(), kKeyBlockEnd - 1);
}

TEST(ReleaseKeys, HeaderScrambleIsItsOwnInverseAndReadsOnlyTheKeyArea) {
  const std::string random = Bytes(kFirstEntryOffset, 7);
  std::vector<uint8_t> plain(random.begin(), random.end());
  std::vector<uint8_t> scrambled = plain;
  ScrambleHeader(scrambled.data());

  // Only header bytes change, each by the image byte HeaderKeyDistance before it.
  for (int32_t p = 0; p < kFirstEntryOffset; ++p) {
    const uint8_t key = p >= kHeaderOffset ? plain[p - HeaderKeyDistance] : 0;
    ASSERT_EQ(scrambled[p], plain[p] ^ key) << p;
  }
  std::vector<uint8_t> twice = scrambled;
  ScrambleHeader(twice.data());
  EXPECT_EQ(twice, plain);

  // Bytes past the key area do not take part.
  std::vector<uint8_t> other = plain;
  for (int32_t p = 6000; p < kHeaderOffset; ++p) other[p] = static_cast<uint8_t>(~other[p]);
  ScrambleHeader(other.data());
  EXPECT_TRUE(
      std::equal(other.begin() + kHeaderOffset, other.end(), scrambled.begin() + kHeaderOffset));
}

}  // namespace
