// The key decoder on byte strings: terminal input in, BIOS key bytes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using Bytes = std::vector<int>;

// The decoder keeps its queue and any half-read sequence in global state, so it is reset on both
// sides of a test; otherwise an unfinished ESC could swallow the next test's first key.
class KeyDecoder : public ::testing::Test {
 protected:
  void SetUp() override { KeyboardReset(); }
  void TearDown() override { KeyboardReset(); }

  static void Feed(const std::string& s) { KeyboardFeed(s.data(), static_cast<int>(s.size())); }

  // Takes only bytes that are already decoded. A sequence still waiting for its end stays inside
  // the decoder, which lets the split-read tests look at it midway.
  static Bytes Drain() {
    Bytes out;
    while (KeyboardHasByte()) out.push_back(KeyboardTakeByte());
    return out;
  }

  // Decodes a whole burst of input, then lets the ESC wait run out.
  static Bytes Decode(const std::string& s) {
    Feed(s);
    // Settles whatever is still open: a lone ESC becomes a key, an unfinished CSI is dropped.
    KeyboardTimeout();
    return Drain();
  }
};

// An extended key is expected as two bytes, 0 and then its scan code, an ordinary key as one. An
// empty list means the input yields no key.
struct KeyRow {
  const char* form;
  std::string input;
  Bytes expected;
};

// Every extended key in the forms of xterm (CSI and SS3, with modifiers), the
// linux console, rxvt and screen/tmux.
const KeyRow kExtendedKeys[] = {
    {"xterm F1", "\x1BOP", {0, 0x3B}},
    {"xterm F2", "\x1BOQ", {0, 0x3C}},
    {"xterm F3", "\x1BOR", {0, 0x3D}},
    {"xterm F4", "\x1BOS", {0, 0x3E}},
    {"xterm F5", "\x1B[15~", {0, 0x3F}},
    {"xterm F6", "\x1B[17~", {0, 0x40}},
    {"xterm F7", "\x1B[18~", {0, 0x41}},
    {"xterm F8", "\x1B[19~", {0, 0x42}},
    {"xterm F9", "\x1B[20~", {0, 0x43}},
    {"xterm F10", "\x1B[21~", {0, 0x44}},
    {"xterm Up", "\x1B[A", {0, 0x48}},
    {"xterm Down", "\x1B[B", {0, 0x50}},
    {"xterm Right", "\x1B[C", {0, 0x4D}},
    {"xterm Left", "\x1B[D", {0, 0x4B}},
    {"xterm Home", "\x1B[H", {0, 0x47}},
    {"xterm End", "\x1B[F", {0, 0x4F}},
    {"xterm app Up", "\x1BOA", {0, 0x48}},
    {"xterm app Down", "\x1BOB", {0, 0x50}},
    {"xterm app Right", "\x1BOC", {0, 0x4D}},
    {"xterm app Left", "\x1BOD", {0, 0x4B}},
    {"xterm app Home", "\x1BOH", {0, 0x47}},
    {"xterm app End", "\x1BOF", {0, 0x4F}},
    {"xterm Ins", "\x1B[2~", {0, 0x52}},
    {"xterm Del", "\x1B[3~", {0, 0x53}},
    {"xterm PgUp", "\x1B[5~", {0, 0x49}},
    {"xterm PgDn", "\x1B[6~", {0, 0x51}},
    {"xterm Ctrl-Up", "\x1B[1;5A", {0, 0x8D}},
    {"xterm Shift-F1", "\x1B[1;2P", {0, 0x54}},
    {"xterm Ctrl-F10", "\x1B[21;5~", {0, 0x67}},
    {"xterm Ctrl-PgUp", "\x1B[5;5~", {0, 0x84}},
    {"xterm Alt-F1", "\x1B[1;3P", {0, 0x68}},
    {"xterm Ctrl-Left", "\x1B[1;5D", {0, 0x73}},
    {"xterm Shift-Home", "\x1B[1;2H", {0, 0x47}},
    {"xterm Alt-Del", "\x1B[3;3~", {0, 0xA3}},
    {"linux F1", "\x1B[[A", {0, 0x3B}},
    {"linux F2", "\x1B[[B", {0, 0x3C}},
    {"linux F3", "\x1B[[C", {0, 0x3D}},
    {"linux F4", "\x1B[[D", {0, 0x3E}},
    {"linux F5", "\x1B[[E", {0, 0x3F}},
    {"linux/screen Home", "\x1B[1~", {0, 0x47}},
    {"linux/screen End", "\x1B[4~", {0, 0x4F}},
    {"rxvt F1", "\x1B[11~", {0, 0x3B}},
    {"rxvt F2", "\x1B[12~", {0, 0x3C}},
    {"rxvt F3", "\x1B[13~", {0, 0x3D}},
    {"rxvt F4", "\x1B[14~", {0, 0x3E}},
    {"rxvt Home", "\x1B[7~", {0, 0x47}},
    {"rxvt End", "\x1B[8~", {0, 0x4F}},
    {"rxvt Ctrl-Home", "\x1B[7^", {0, 0x77}},
    {"rxvt Shift-Del", "\x1B[3$", {0, 0x53}},
};

TEST_F(KeyDecoder, ExtendedKeysInEveryTerminalForm) {
  for (const KeyRow& row : kExtendedKeys) {
    KeyboardReset();
    EXPECT_EQ(Decode(row.input), row.expected) << row.form;
    // The same key arriving without the wait running out, followed by a key.
    KeyboardReset();
    // The z shows that the sequence closes on its own last byte: the key comes out without a
    // timeout and the z is not taken as part of it.
    Feed(row.input + "z");
    // Indexes two expected bytes, so a row added to kExtendedKeys must hold a complete pair.
    EXPECT_EQ(Drain(), (Bytes{row.expected[0], row.expected[1], 'z'})) << row.form;
  }
}

// Both bytes that terminals use for Backspace, 0x7F and 0x08, come out as 8, and Ctrl-C is
// delivered as byte 3 like any other key.
TEST_F(KeyDecoder, OrdinaryKeysArriveAsThemselves) {
  const KeyRow rows[] = {
      {"letters and digits", "aZ9~ ", {'a', 'Z', '9', '~', ' '}},
      {"Enter", "\r", {0x0D}},
      {"Ctrl-C is a key", "\x03", {0x03}},
      {"Tab", "\t", {0x09}},
      {"Ctrl-N and Ctrl-Y", "\x0E\x19", {0x0E, 0x19}},
      {"Backspace as DEL", "\x7F", {0x08}},
      {"Backspace as BS", "\x08", {0x08}},
  };
  for (const KeyRow& row : rows) EXPECT_EQ(Decode(row.input), row.expected) << row.form;
}

TEST_F(KeyDecoder, LoneEscWaitsForTheTimeout) {
  Feed("\x1B");
  EXPECT_FALSE(KeyboardHasByte());
  // Pending without a byte ready tells the caller that a timeout is needed to settle the input.
  EXPECT_TRUE(KeyboardPending());
  KeyboardTimeout();
  EXPECT_EQ(Drain(), (Bytes{0x1B}));
  EXPECT_EQ(Decode("\x1B\x1B"), (Bytes{0x1B, 0x1B}));
  // A second ESC does not merge with the first: the first comes out as a key and the second starts
  // the sequence for Up.
  EXPECT_EQ(Decode("\x1B\x1B[A"), (Bytes{0x1B, 0, 0x48}));
}

// No timeout is called here, so the decoder has to keep partial input between feeds. "\x1B[2" and
// "1~" join to F10's "\x1B[21~"; with the wait run out in between they would not.
TEST_F(KeyDecoder, SequenceSplitAcrossReadsIsJoined) {
  Feed("\x1B[2");
  EXPECT_TRUE(KeyboardPending());
  EXPECT_FALSE(KeyboardHasByte());
  Feed("1~");
  EXPECT_EQ(Drain(), (Bytes{0, 0x44}));
  Feed("\xC3");  // first half of a UTF-8 character
  EXPECT_FALSE(KeyboardHasByte());
  Feed("\xA9");
  EXPECT_EQ(Drain(), (Bytes{0x82}));
}

// The letter's case makes no difference: Q and m both give their key's scan code. ESC O and ESC [
// are also prefixes of longer sequences, so they stay open until the timeout; then the first
// counts as Alt+O and the second yields nothing. For Alt+1 the digit disappears along with the
// ESC.
TEST_F(KeyDecoder, AltLetterGivesTheLetterScanCode) {
  const KeyRow rows[] = {
      {"Alt+A",
       "\x1B"
       "a",
       {0, 0x1E}},
      {"Alt+Q", "\x1BQ", {0, 0x10}},
      {"Alt+M", "\x1Bm", {0, 0x32}},
      {"Alt+Z", "\x1Bz", {0, 0x2C}},
      {"Alt+O, settled by the wait", "\x1BO", {0, 0x18}},
      {"Alt+[ is no letter", "\x1B[", {}},
      {"Alt+1 is no letter",
       "\x1B"
       "1",
       {}},
      {"Alt+0 is F10, for terminals that keep F10",
       "\x1B"
       "0",
       {0, 0x44}},
  };
  for (const KeyRow& row : rows) EXPECT_EQ(Decode(row.input), row.expected) << row.form;
}

// Characters without a code page 437 byte are dropped whole. The note glyph sits at position 13 of
// that page, and passing it on would act as Enter. When a lead byte is followed by something other
// than a continuation, only the lead byte is lost.
TEST_F(KeyDecoder, Utf8BecomesCodePage437) {
  const KeyRow rows[] = {
      {"e acute", "\xC3\xA9", {0x82}},
      {"box horizontal", "\xE2\x94\x80", {0xC4}},
      {"double top-right", "\xE2\x95\x97", {0xBB}},
      {"black square", "\xE2\x96\xA0", {0xFE}},
      {"sharp s", "\xC3\x9F", {0xE1}},
      {"euro: not in CP437", "\xE2\x82\xAC", {}},
      {"note glyph is not Enter", "\xE2\x99\xAA", {}},
      {"emoji", "\xF0\x9F\x98\x80", {}},
      {"stray continuation byte", "\xA9", {}},
      {"broken sequence keeps the next key",
       "\xC3"
       "a",
       {'a'}},
  };
  for (const KeyRow& row : rows) EXPECT_EQ(Decode(row.input), row.expected) << row.form;
}

// Dropping must consume the whole sequence, since leftover parameter bytes would show up as typed
// digits.
TEST_F(KeyDecoder, UnknownSequencesAreDropped) {
  const KeyRow rows[] = {
      {"F11", "\x1B[23~", {}},
      {"Shift-Tab", "\x1B[Z", {}},
      {"focus in", "\x1B[I", {}},
      {"SGR mouse report", "\x1B[<0;12;5M", {}},
      {"keypad 0 in application mode", "\x1BOp", {}},
      {"unfinished CSI", "\x1B[12", {}},
      {"garbage parameters", "\x1B[" + std::string(40, '1') + "~", {}},
      {"Ctrl-Alt-Left: no BIOS key", "\x1B[1;7D", {}},
  };
  for (const KeyRow& row : rows) {
    EXPECT_EQ(Decode(row.input), row.expected) << row.form;
    // Only the last byte is compared, because the x can serve as the final byte of an unfinished
    // sequence: "\x1B[12" followed by x reads as one CSI. The Up key after it has to decode in any
    // case.
    EXPECT_EQ(Decode(row.input.substr(0, row.input.size()) + "x\x1B[A").back(), 0x48)
        << row.form << ": decoding goes on after it";
  }
}

TEST_F(KeyDecoder, TerminalKeyStringsAreHonoured) {
  // A description can name strings no built-in form knows.
  KeyboardAddSequence("\x1B[[Y", kScanF10);
  // The added string gives the same pair as a built-in F10, 0 and 0x44.
  EXPECT_EQ(Decode("\x1B[[Y"), (Bytes{0, 0x44}));
}

// Enter cannot belong to a CSI sequence, so it breaks off the open one and is still delivered
// itself.
TEST_F(KeyDecoder, InterruptedSequenceLeavesTheFollowingKey) {
  EXPECT_EQ(Decode("\x1B[2\r"), (Bytes{0x0D}));
}

}  // namespace
