// The key decoder fed any byte stream, split at any points.
//
// Input:
//   byte 0        n, the number of split lengths that follow (at most 32)
//   next n bytes  the lengths of the pieces the stream arrives in (1 to 16
//                 bytes each, used in turn)
//   the rest      the terminal input
// The stream is fed piece by piece, as reads from a terminal deliver it, and
// again in pieces as large as the decoder takes. Properties: the decoded
// BIOS bytes do not depend on where the input was split; they are
// well-formed (every 00 is followed by a scan code the keyboard can report);
// plain ASCII input decodes to itself, with 7Fh as Backspace (08h) and 00h
// as Ctrl-@ (00h 03h); nothing is left pending once the input has ended.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal/key_decoder.h"

namespace {

// Terminfo key strings of a terminal, tried before the built-in forms: one
// the decoder also knows, and two it does not.
struct Extra {
  const char* seq;
  uint8_t scan;
};
constexpr Extra kExtras[] = {{"\x1B[11~", 0x3B}, {"\x1B[E", 0x4C}, {"\x1BOw", 0x47}};

// Every scan code the keyboard reports after a 00 byte.
std::set<uint8_t> KnownScans() {
  std::set<uint8_t> scans = {0x03};  // Ctrl-@
  // Alt with a letter: the letter rows of the PC keyboard.
  for (uint8_t s = 0x10; s <= 0x19; ++s) scans.insert(s);
  for (uint8_t s = 0x1E; s <= 0x26; ++s) scans.insert(s);
  for (uint8_t s = 0x2C; s <= 0x32; ++s) scans.insert(s);
  // F1-F10, alone and with Shift, Ctrl or Alt.
  for (uint8_t s = 0x3B; s <= 0x44; ++s) scans.insert(s);
  for (uint8_t s = 0x54; s <= 0x71; ++s) scans.insert(s);
  // The grey keys alone, with Ctrl, with Alt.
  for (uint8_t s : {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53}) scans.insert(s);
  for (uint8_t s : {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93}) scans.insert(s);
  for (uint8_t s : {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3}) scans.insert(s);
  for (const Extra& e : kExtras) scans.insert(e.scan);
  return scans;
}

void Drain(std::string& out) {
  while (KeyboardHasByte()) out += static_cast<char>(KeyboardTakeByte());
}

// Feeds `stream` in pieces of the given lengths (cycled; all of what the
// decoder takes when `lengths` is empty), taking the decoded bytes after
// every piece. A full raw buffer is settled as the kit settles it.
std::string Decode(const uint8_t* stream, size_t size, const std::vector<uint8_t>& lengths) {
  KeyboardReset();
  std::string out;
  size_t at = 0, piece = 0;
  while (at < size) {
    size_t want = lengths.empty() ? size - at : lengths[piece++ % lengths.size()] % 16 + 1;
    want = std::min(want, size - at);
    while (want > 0) {
      const size_t room = static_cast<size_t>(KeyboardRoom());
      if (room == 0) {
        KeyboardTimeout();
        Drain(out);
        continue;
      }
      const size_t n = std::min(want, room);
      KeyboardFeed(reinterpret_cast<const char*>(stream + at), static_cast<int>(n));
      Drain(out);
      at += n;
      want -= n;
    }
  }
  KeyboardTimeout();
  Drain(out);
  FUZZ_CHECK(!KeyboardPending(), "input still pending after the end");
  return out;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%02X ", c);
    text += buf;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<uint8_t> scans = [] {
    for (const Extra& e : kExtras) KeyboardAddSequence(e.seq, e.scan);
    return KnownScans();
  }();
  if (size == 0) return 0;
  const size_t count = std::min<size_t>(data[0] % 33, size - 1);
  const std::vector<uint8_t> lengths(data + 1, data + 1 + count);
  const uint8_t* stream = data + 1 + count;
  const size_t streamSize = size - 1 - count;

  const std::string whole = Decode(stream, streamSize, {});
  const std::string split =
      Decode(stream, streamSize, lengths.empty() ? std::vector<uint8_t>{0} : lengths);
  FUZZ_CHECK(whole == split, "whole: " + Hex(whole) + "\nsplit: " + Hex(split));

  bool plainAscii = true;
  for (size_t i = 0; i < streamSize; ++i)
    plainAscii = plainAscii && stream[i] != 0x1B && stream[i] < 0x80;
  size_t keys = 0;
  for (size_t i = 0; i < whole.size(); ++i, ++keys) {
    const uint8_t b = static_cast<uint8_t>(whole[i]);
    FUZZ_CHECK(b != 0x7F, "7Fh delivered as a character");
    if (b == 0) {
      FUZZ_CHECK(i + 1 < whole.size(), "00 without a scan code");
      FUZZ_CHECK(scans.count(static_cast<uint8_t>(whole[i + 1])),
                 "scan code " + Hex(whole.substr(i + 1, 1)));
      ++i;
    } else if (plainAscii) {
      FUZZ_CHECK(b < 0x80, "a byte from 80h without UTF-8 input");
    }
  }
  FUZZ_CHECK(keys <= streamSize, "more keys than input bytes");

  if (plainAscii) {
    std::string expected;
    for (size_t i = 0; i < streamSize; ++i) {
      if (stream[i] == 0x7F) {
        expected += '\x08';
      } else if (stream[i] == 0) {
        expected += std::string("\x00\x03", 2);
      } else {
        expected += static_cast<char>(stream[i]);
      }
    }
    FUZZ_CHECK(whole == expected, "plain ASCII: " + Hex(whole));
  }
  return 0;
}
