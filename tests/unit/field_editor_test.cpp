// The field editor driven by queued terminal keys: what the field's cells
// hold, where the cursor stands and what comes back when editing ends.
#include <gtest/gtest.h>

#include <string>

#include "harness/test_names.h"
#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/field_editor.h"
#include "screen/keys.h"
#include "screen/text.h"
#include "video_fixture.h"

namespace {

// Keys as an xterm sends them.
const std::string kLeft = "\x1B[D", kRight = "\x1B[C", kHome = "\x1B[H", kEnd = "\x1B[F";
// Backspace goes in as byte 0x7F, which the decoder turns into 8. Each string here reaches the
// editor as one key code.
const std::string kIns = "\x1B[2~", kDel = "\x1B[3~", kBs = "\x7F", kEnter = "\r";

// One edit told as a row: what stands on the field, what is typed, and the state both the returned
// text and the screen must have afterwards.
struct EditCase {
  const char* story;
  int w;
  std::string shown;  // the value on the field before the call
  // Has to finish with the key that ends editing, since the test also checks that no byte is left
  // in the queue.
  std::string keys;
  // Written out to the full width w, because the editor returns trailing blanks too: "abc" on a
  // field of 5 is "abc  ".
  std::string cells;  // the field afterwards
  // Counted from 0. It equals w when typing has filled the field and the cursor stands just right
  // of it.
  int pos;            // the cursor's offset in the field afterwards
  uint8_t exitKey = kKeyEnter;
};

class FieldEditor : public VideoTest {
 protected:
  // Zero-based, as WriteAt and Chars count; the Kit cursor functions count from 1.
  static constexpr int kRow = 21, kCol = 62;

  // Shows the value as the screens do, types the keys and edits the field.
  PString Run(const EditCase& c, uint8_t& exitKey, int row = kRow, int col = kCol) {
    WriteAt(PadRight(c.shown.c_str(), c.w), row, col, kAttrHighlight);
    // The whole input is queued before the editor starts, because nothing can feed keys once the
    // call is running.
    Type(c.keys);
    PString text(c.shown.c_str());
    // The text goes in as the current value and comes out holding the field's cells; exitKey
    // receives the code of the key that ended editing.
    EditField(text, c.w, row, col, kAttrHighlight, exitKey);
    return text;
  }
};

// The last cell has rules of its own. From "abcde", End stands on offset 4: one Backspace blanks
// that cell and stays, a second finds it blank, moves to 3 and blanks the d, giving "abc  ".
// Insert shifts right only if the last cell is blank or an underscore, so "ab c_" takes an x and
// becomes "xab c", while "abcde" refuses it.
const EditCase kCases[] = {
    {"typing fills the field and puts the cursor right of it", 5, "", "AGREE" + kEnter, "AGREE", 5},
    {"a letter on a full field is refused", 5, "", "AGREEX" + kEnter, "AGREE", 5},
    {"Backspace right of a full field blanks the fifth cell", 5, "", "AGREEX" + kBs + kEnter,
     "AGRE ", 4},
    {"Left, Backspace on the first cell change nothing", 5, "abc", kLeft + kBs + kEnter, "abc  ",
     0},
    {"Right stops on the last cell", 5, "abcde", kEnd + kRight + kRight + kEnter, "abcde", 4},
    {"Del right of a full field changes nothing", 5, "", "vwxyz" + kDel + kEnter, "vwxyz", 5},
    {"Del on the first cell pulls the rest left", 5, "abc", kDel + kEnter, "bc   ", 0},
    {"insert with a letter in the last cell is ignored", 5, "abcde", kIns + "x" + kEnter, "abcde",
     0},
    {"insert pushes out a trailing underscore", 5, "ab c_", kIns + "x" + kEnter, "xab c", 1},
    {"insert on a blank last cell stays there, then refuses", 5, "abcd",
     kEnd + kIns + "xy" + kEnter, "abcdx", 4},
    {"Ins then Home keeps inserting", 5, "abc", kIns + kHome + "x" + kEnter, "xabc ", 1},
    {"Ins then Left ends inserting", 5, "abc", kEnd + kIns + kLeft + "x" + kEnter, "abx  ", 3},
    {"Ins then Right ends inserting", 5, "abc", kIns + kRight + "x" + kEnter, "axc  ", 2},
    {"Ins twice stays on", 5, "abc", kIns + kIns + "x" + kEnter, "xabc ", 1},
    {"Ins then Del ends inserting", 5, "abc", kIns + kDel + "x" + kEnter, "xc   ", 1},
    {"Home after typing overwrites the first cell", 5, "", "ab" + kHome + "x" + kEnter, "xb   ", 1},
    {"Backspace right after Home does nothing", 5, "", "ab" + kHome + kBs + kEnter, "ab   ", 0},
    {"End on a full value goes to the last cell", 5, "abcde", kEnd + kEnter, "abcde", 4},
    {"End measures the cells as edited", 5, "", "abc" + kHome + kEnd + kEnter, "abc  ", 3},
    {"End ignores trailing underscores", 5, "ab__", kEnd + kEnter, "ab__ ", 2},
    {"Backspace on a filled last cell blanks it in place", 5, "abcde", kEnd + kBs + kEnter, "abcd ",
     4},
    {"Backspace on a blank last cell moves left", 5, "abcde", kEnd + kBs + kBs + kEnter, "abc  ",
     3},
    {"Backspace keeps the text right of the cursor", 5, "abcde", kRight + kRight + kBs + kEnter,
     "a cde", 1},
    {"Tab, Alt+Q and Ctrl-A are ignored", 5, "ab", "\t\x1BQ\x01" + kEnter, "ab   ", 0},
    {"Ctrl-PgUp (KeyCode 0) and Ctrl-Left are ignored", 5, "ab", "x\x1B[5;5~\x1B[1;5D" + kEnter,
     "xb   ", 1},
    {"ESC ends editing with the cells", 5, "", "ab\x1B", "ab   ", 2, kKeyEsc},
    {"F10 ends editing", 5, "", "a\x1B[21~", "a    ", 1, kKeyF10},
    {"Up ends editing", 5, "", "a\x1B[A", "a    ", 1, kKeyUp},
    {"a typed 196 ends editing like F10", 5, "", "a\xE2\x94\x80", "a    ", 1, kKeyF10},
    {"a typed 187 ends editing like F1", 5, "", "\xE2\x95\x97", "     ", 0, kKeyF1},
};

class FieldEditorKeys : public FieldEditor, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditorKeys, EndWithTheCellsTheCursorAndTheExitKey) {
  const EditCase& c = GetParam();
  // No row expects 0, so an editor that never set the exit key would fail.
  uint8_t exitKey = 0;
  PString text = Run(c, exitKey);
  // Built from the stored length, so trailing blanks take part in the comparison.
  EXPECT_EQ(std::string(text.text, text.len), c.cells) << c.story;
  // The same expected string is held against video memory: returned text and screen may not drift
  // apart.
  EXPECT_EQ(Chars(kRow, kCol, c.w), c.cells) << c.story;
  // KitWhereX counts from 1 and kCol from 0. Right of a full field of 5 it reports 68, and 68 - 1
  // - 62 = 5.
  EXPECT_EQ(KitWhereX() - 1 - kCol, c.pos) << c.story;
  EXPECT_EQ(exitKey, c.exitKey) << c.story;
  // A leftover byte would mean that an earlier key had already ended the edit.
  EXPECT_FALSE(KeyboardHasByte()) << c.story << ": editing ended on the last key";
}

// gtest wants unique names without blanks or punctuation, so the story goes through CaseName and
// no two stories may produce the same name.
INSTANTIATE_TEST_SUITE_P(Stories, FieldEditorKeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return twtest::CaseName(info.param.story); });

// Extended keys are expected as their scan code plus 128: F1 is 0x3B, 59 + 128 = 187.
struct ExitCase {
  const char* keys;
  uint8_t code;
};

class FieldEditorExits : public FieldEditor, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(FieldEditorExits, EndEditingWithTheirCode) {
  uint8_t exitKey = 0;
  // Run reads only the width, the shown value and the keys; the other members are fillers.
  Run({"", 5, "", GetParam().keys, "", 0}, exitKey);
  EXPECT_EQ(exitKey, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(EveryExitKey, FieldEditorExits,
                         ::testing::Values(ExitCase{"\r", 13}, ExitCase{"\x0E", 14},
                                           ExitCase{"\x19", 25}, ExitCase{"\x1B", 27},
                                           ExitCase{"\x1BOP", 187}, ExitCase{"\x1B[20~", 195},
                                           ExitCase{"\x1B[21~", 196}, ExitCase{"\x1B[A", 200},
                                           ExitCase{"\x1B[5~", 201}, ExitCase{"\x1B[B", 208},
                                           ExitCase{"\x1B[6~", 209}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// A directory field of 56 cells returns all of them, trailing blanks too.
TEST_F(FieldEditor, FieldShowsTheCallersAttributeAndHidesTheCursor) {
  Type(kEnd + kEnter);
  // Painted in a different attribute from the one handed to EditField, so the check below can pass
  // only if the editor repaints the field.
  WriteAt(PadRight("C:\\TARNWIK", 56), 17, 12, kAttrHighlight);
  PString text("C:\\TARNWIK");
  uint8_t exitKey = 0;
  EditField(text, 56, 17, 12, kAttrFrame, exitKey);
  // Must stop the test on a mismatch, because the next line reads 56 characters from the text.
  ASSERT_EQ(text.len, 56);
  EXPECT_EQ(std::string(text.text, 56), "C:\\TARNWIK" + std::string(46, ' '));
  EXPECT_EQ(KitWhereX() - 1, 12 + 10) << "End went behind the text";
  for (int c = 12; c < 68; ++c) ASSERT_EQ(Attr(17, c), 3) << "column " << c;
  // Columns 11 and 68 border the field's 12 to 67; neither may be touched.
  EXPECT_EQ(Attr(17, 11), 0);
  EXPECT_EQ(Attr(17, 68), 0);
  EXPECT_FALSE(KitCursorVisible());
}

TEST(ReadKeyCode, TurnsBiosPairsIntoOneByte) {
  KeyboardReset();
  const std::string keys =
      "\x1B[21~\r\x7F"
      "a\xE2\x94\x80\x1B";
  KeyboardFeed(keys.data(), static_cast<int>(keys.size()));
  // The final ESC could still begin a sequence and is delivered only once the wait runs out.
  KeyboardTimeout();
  // F10 arrives as 0 and 0x44 and folds to 68 + 128 = 196. The box character typed near the end is
  // also 196 in code page 437, so one byte cannot tell the two apart.
  const uint8_t expected[] = {196, 13, 8, 97, 196, 27};
  for (uint8_t code : expected) EXPECT_EQ(ReadKeyCode(), code);
  EXPECT_FALSE(KeyboardHasByte());
}

}  // namespace
