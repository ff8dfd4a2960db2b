/*
 * Builds the scrambled texts at compile time and restores them at run time. Each getter copies the
 * stored bytes into a PString and applies XOR once more with the key they were built with, which
 * gives the plain characters back.
 */
#include "dialogs/edition_texts.h"

namespace {

constexpr uint8_t kScrambleKey1 = 0x5A;  // banner rows and line A
// A text must be read back with the key that scrambled it; this one pairs with Unscramble2.
constexpr uint8_t kScrambleKey2 = 0xA7;  // line B

// A length-prefixed text with room for Cap characters.
template <int Cap>
struct StoredText {
  uint8_t len;
  char bytes[Cap];
};

// N counts the literal's closing zero, so N - 1 characters are stored and no terminator: the 21
// characters of line A arrive as N = 22. Unused room stays zero and lies beyond len; a text longer
// than Cap stops the build.
template <int Cap, int N>
constexpr StoredText<Cap> Scramble(const char (&plain)[N], uint8_t key) {
  static_assert(N - 1 <= Cap, "the text does not fit");
  StoredText<Cap> out{static_cast<uint8_t>(N - 1), {}};
  for (int i = 0; i < N - 1; ++i) out.bytes[i] = static_cast<char>(plain[i] ^ key);
  return out;
}

// Rows of CP437 blocks around the product's name; row 5 leaves room for
// line A, which is written over it.
constexpr StoredText<60> kBanner[6] = {
    Scramble<60>("\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
                 "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
                 "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC",
                 kScrambleKey1),
    Scramble<60>("\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1"
                 "\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1"
                 "\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1\xB0\xB1",
                 kScrambleKey1),
    Scramble<60>("              T A R N W I C K    M A I L E R              ", kScrambleKey1),
    Scramble<60>("       the dependable link between bulletin boards        ", kScrambleKey1),
    Scramble<60>("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                 "                     "
                 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
                 kScrambleKey1),
    Scramble<60>("\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
                 "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
                 "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF",
                 kScrambleKey1),
};

constexpr StoredText<21> kLineA = Scramble<21>("Electronic Mail Relay", kScrambleKey1);
constexpr StoredText<19> kLineB = Scramble<19>("An evaluation copy.", kScrambleKey2);

// Which stored row each display row shows: the second one twice.
constexpr uint8_t kBannerOrder[7] = {1, 2, 3, 2, 4, 5, 6};

template <int Cap>
PString Stored(const StoredText<Cap>& t) {
  PString s;
  // The bytes have no terminator, so the length must go along.
  s.Assign(t.bytes, t.len);
  return s;
}

// Works on a copy and serves both ways, since the same XOR twice cancels out: 41h becomes 1Bh with
// key 5Ah, and 1Bh becomes 41h again.
PString XorAll(const PString& s, uint8_t key) {
  PString out = s;
  for (int i = 0; i < out.len; ++i) out.text[i] = static_cast<char>(out.text[i] ^ key);
  return out;
}

}  // namespace

const char kMakerCredit[] = "Copyright 1993 Vantrell Software";
const char kSerialCredit[] = "Async serial I/O by Quillmoor Comms Library 2.4";

PString Unscramble1(const PString& s) {
  return XorAll(s, kScrambleKey1);
}
PString Unscramble2(const PString& s) {
  return XorAll(s, kScrambleKey2);
}

// n must be 1 to 7, as it indexes the order table directly. Rows count from 1 and arrays from 0: n
// = 4 finds row 2, which is kBanner[1].
PString BannerRow(int n) {
  return Unscramble1(Stored(kBanner[kBannerOrder[n - 1] - 1]));
}
PString LineA() {
  return Unscramble1(Stored(kLineA));
}
PString LineB() {
  return Unscramble2(Stored(kLineB));
}
