// The string helpers the screens lay text out with.
#include <gtest/gtest.h>

#include <string>

#include "screen/text.h"

namespace {

// Takes exactly len characters, so the comparisons check the stored length along with the text.
std::string S(const PString& p) {
  return std::string(p.text, p.len);
}

TEST(TextHelpers, RepeatChar) {
  EXPECT_EQ(S(RepeatChar('x', 0)), "");
  EXPECT_EQ(S(RepeatChar('\xC4', 3)), "\xC4\xC4\xC4");
  EXPECT_EQ(RepeatChar(' ', 255).len, 255);
}

// The result is exactly width characters long: longer text loses its end, shorter text gains
// blanks, and width 0 gives an empty string.
TEST(TextHelpers, PadRightFillsOrCuts) {
  std::string sixty(60, 'a');
  struct Row {
    std::string text;
    int width;
    std::string expected;
  } rows[] = {
      {sixty, 56, std::string(56, 'a')},
      {sixty, 60, sixty},
      {sixty, 80, sixty + std::string(20, ' ')},
      {"", 3, "   "},
      {"ab", 0, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(S(PadRight(r.text.c_str(), r.width)), r.expected) << r.text << " to " << r.width;
  }
}

// The length stays the same; half the trailing blanks move to the front. Of 13 blanks 7 go left
// and 6 stay right, and a single one goes left.
TEST(TextHelpers, CenterTextMovesTheExtraBlankLeft) {
  std::string word(28, 'w');
  struct Row {
    std::string text, expected;
  } rows[] = {
      {word + std::string(12, ' '), std::string(6, ' ') + word + std::string(6, ' ')},
      {std::string(27, 'w') + std::string(13, ' '),
       std::string(7, ' ') + std::string(27, 'w') + std::string(6, ' ')},
      {"no blanks", "no blanks"},
      {"a b ", " a b"},    // only trailing blanks move
      {"x__  ", " x__ "},  // underscores are text here
  };
  for (const Row& r : rows) EXPECT_EQ(S(CenterText(r.text.c_str())), r.expected) << r.text;
}

// Cutting stops at the first other character from the right, so "a b" keeps its inner blank, and
// text of only blanks and underscores becomes empty.
TEST(TextHelpers, TrimRightDropsBlanksAndUnderscores) {
  struct Row {
    std::string text, expected;
  } rows[] = {
      {"C:\\TW_ _", "C:\\TW"}, {"end.", "end."}, {" _ _", ""}, {"a b", "a b"}, {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(S(TrimRight(r.text.c_str())), r.expected) << r.text;
}

TEST(TextHelpers, UpperCaseTouchesOnlyLetters) {
  EXPECT_EQ(S(UpperCase("c:\\Tarnwick\\tw152")), "C:\\TARNWICK\\TW152");
  // '{' directly follows 'z' in ASCII, which checks the upper end of the letter range; bytes above
  // 0x7F stay as they are.
  EXPECT_EQ(S(UpperCase("\x82\xE9{az}")), "\x82\xE9{AZ}");
}

}  // namespace
