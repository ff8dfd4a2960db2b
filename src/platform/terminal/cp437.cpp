#include "platform/terminal/cp437.h"

namespace {

// Unicode code points of the CP437 bytes outside printable ASCII, eight to
// a row. Bytes 20h-7Eh are ASCII and stand for themselves.
constexpr char16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
};
constexpr uint8_t kHouse = 0x7F;  // the last byte below the upper half
constexpr char16_t kHouseGlyph = 0x2302;
constexpr char16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// The line-drawing letters of B3h-DAh, by the directions each one joins.
constexpr char kBoxAcs[] =
    "xuuukkux"
    "kjjjkmvw"
    "tqnttmlv"
    "wtqnvvww"
    "mmllnnjl";
constexpr uint8_t kFirstBox = 0xB3;
constexpr uint8_t kLastBox = 0xDA;
constexpr uint8_t kFullBlock = 0xDB;

// The nearest ASCII of 00h-1Fh, of 80h-AFh and of DBh-FFh; the shades and
// lines between follow their shapes.
constexpr char kLowAscii[] =
    " oo****o#o#o+dd*"
    "><|!PS-|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "#_||-"
    "aBGpSsutFOOd8oen"
    "=+><()/~o..vn2# ";
static_assert(sizeof kBoxAcs == kLastBox - kFirstBox + 2 && sizeof kLowAscii == 33 &&
              sizeof kHighAscii == 48 + 37 + 1);

}  // namespace

char Cp437AcsLetter(uint8_t byte) {
  if (byte >= kFirstBox && byte <= kLastBox) return kBoxAcs[byte - kFirstBox];
  if (byte >= 0xB0 && byte < kFirstBox) return 'a';  // the shades: a checkerboard
  return byte == kFullBlock ? '0' : 0;
}

char Cp437ToAscii(uint8_t byte) {
  if (byte < 0x20) return kLowAscii[byte];
  if (byte < kHouse) return static_cast<char>(byte);
  if (byte == kHouse) return '^';
  if (byte < 0xB0) return kHighAscii[byte - 0x80];
  if (byte >= kFullBlock) return kHighAscii[byte - kFullBlock + 48];
  char acs = Cp437AcsLetter(byte);
  return acs == 'q' ? '-' : acs == 'x' ? '|' : acs == 'a' ? '#' : '+';
}

char16_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < kHouse) return byte;
  if (byte == kHouse) return kHouseGlyph;
  return kHighHalf[byte - 0x80];
}

int Cp437ToUtf8(uint8_t byte, char* out) {
  char16_t cp = Cp437ToUnicode(byte);
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

int Cp437FromUnicode(uint32_t cp) {
  for (int b = 0x80; b < 0x100; ++b) {
    if (kHighHalf[b - 0x80] == cp) return b;
  }
  return -1;
}
