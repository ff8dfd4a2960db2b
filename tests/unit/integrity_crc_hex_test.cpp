// The CRC step and the trailer's hex reading.
#include <gtest/gtest.h>

#include <cstring>

#include "integrity/crc16.h"
#include "integrity/hex.h"

namespace {

// Straight polynomial division, one bit at a time: the definition the table
// must reproduce.
uint16_t BitwiseCrc(uint16_t crc, uint8_t b) {
  crc ^= static_cast<uint16_t>(b << 8);
  for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
  return crc;
}

TEST(Crc16, MatchesXmodemCheckValueAndBitwiseDivision) {
  uint16_t crc = 0;
  for (char c : std::string("123456789")) crc = Crc16Step(crc, static_cast<uint8_t>(c));
  EXPECT_EQ(crc, 0x31C3);
  for (int start : {0x0000, 0xFFFF, 0x1D0F, 0x8001}) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(Crc16Step(start, b), BitwiseCrc(start, b)) << "crc " << start << " byte " << b;
    }
  }
}

TEST(HexText, ReadsDigitsWithoutValidation) {
  struct Row {
    const char* text;
    int32_t asLong;
    uint16_t asWord;
  } rows[] = {
      {"0", 0, 0},
      {"FFFFF", 0xFFFFF, 0xFFFF},
      {"fffff", 0xFFFFF, 0xFFFF},
      {"1a2B3", 0x1A2B3, 0xA2B3},
      {"9", 9, 9},
      {" ", -16, 0xFFF0},            // a blank counts as -16
      {":", 3, 3},                   // ':' is 58, 58 - 55 = 3
      {"1 ", 0, 0},                  // 1 * 16 - 16
      {"g", 16, 16},                 // past F: 'G' - 55
      {" 000", -16 * 4096, 0x0000},  // the word keeps 16 bits at every step
      {"", 0, 0},
  };
  for (const Row& r : rows) {
    int len = static_cast<int>(std::strlen(r.text));
    EXPECT_EQ(HexToLong(r.text, len), r.asLong) << '"' << r.text << '"';
    EXPECT_EQ(HexToWord(r.text, len), r.asWord) << '"' << r.text << '"';
  }
  EXPECT_EQ(HexDigitValue('z'), 35);
  EXPECT_EQ(HexDigitValue('/'), -1);
}

}  // namespace
