// CRC-16/XMODEM, one byte at a time through a 256-entry table.
//
// The polynomial is x^16 + x^12 + x^5 + 1, written 1021h with the x^16 term
// implied. Bits are taken most significant first and nothing is reflected,
// on input or output; there is no final XOR. Started from 0, the CRC of the
// nine ASCII bytes "123456789" is 31C3h (the algorithm's check value).
//
// Table entry t[n] is the register after dividing n, placed in the high 8
// bits of a zero register, through eight shift steps: each step shifts left
// by one and, when a 1 falls out of bit 15, XORs in 1021h. Because the
// division is linear over GF(2), one byte b then moves the register by
//   crc' = t[(crc >> 8) ^ b] ^ (crc << 8)   (mod 2^16)
// which is one look-up, one shift and two XORs per byte.
#pragma once

#include <cstdint>

constexpr uint16_t kCrc16Poly = 0x1021;  // x^16 + x^12 + x^5 + 1, x^16 implied

struct Crc16Table {
  uint16_t entry[256];
};

constexpr Crc16Table MakeCrc16Table() {
  Crc16Table t{};
  for (int n = 0; n < 256; ++n) {
    uint16_t r = static_cast<uint16_t>(n << 8);
    for (int bit = 0; bit < 8; ++bit) {
      r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ kCrc16Poly : r << 1);
    }
    t.entry[n] = r;
  }
  return t;
}

inline constexpr Crc16Table kCrc16Table = MakeCrc16Table();
static_assert(kCrc16Table.entry[1] == 0x1021 && kCrc16Table.entry[255] == 0x1EF0);

// Always inlined: -Os would otherwise make it a call per byte and lane.
[[gnu::always_inline]] constexpr uint16_t Crc16Step(uint16_t crc, uint8_t b) {
  return static_cast<uint16_t>(kCrc16Table.entry[(crc >> 8) ^ b] ^ (crc << 8));
}
