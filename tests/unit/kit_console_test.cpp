// The screen kit on video memory, without a terminal: console text in a
// window, clearing, line deletion, the framed box, highlight writes and the
// colour mapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kit.h"
#include "screen/cells.h"
#include "screen/text.h"
#include "video_fixture.h"

namespace {

// Kit calls count rows and columns from 1, while WriteAt, Chars and Attr count from 0; the
// expected positions here are shifted by one accordingly.
class KitScreen : public VideoTest {
 protected:
  // Marks every cell, so a test can see which ones the kit touched.
  static void FillScreen() {
    for (int r = 0; r < 25; ++r) WriteAt(RepeatChar('#', 80), r, 0, 0x07);
  }
};

TEST_F(KitScreen, ConsoleTextWrapsAndScrollsInsideTheWindow) {
  FillScreen();
  KitWindow(5, 4, 10, 6);  // 6 columns, 3 rows: 0-based rows 3-5, columns 4-9
  // Set before clearing, because cleared and scrolled-in cells take the current text attribute.
  KitSetTextAttr(0x1E);
  KitClearWindow();
  // Ten letters in six columns: six on the first row, four on the second, leaving the cursor at
  // column 5 of row 2, counted inside the window.
  KitWrite("abcdefghij");
  EXPECT_EQ(Chars(3, 4, 6), "abcdef");
  EXPECT_EQ(Chars(4, 4, 6), "ghij  ");
  EXPECT_EQ(KitWhereX(), 5);
  EXPECT_EQ(KitWhereY(), 2);
  KitWrite("\r\nline3\r\nline4");
  EXPECT_EQ(Chars(3, 4, 6), "ghij  ") << "the first line scrolled away";
  EXPECT_EQ(Chars(4, 4, 6), "line3 ");
  EXPECT_EQ(Chars(5, 4, 6), "line4 ");
  // "line4" covers columns 4 to 8, so column 9 still shows what the scroll put there.
  EXPECT_EQ(Attr(5, 9), 0x1E) << "the new bottom line is blank in the text attribute";
  EXPECT_EQ(KitWhereY(), 3);
  for (int r = 2; r <= 6; ++r) {
    EXPECT_EQ(Chars(r, 0, 4), "####") << "left of the window, row " << r;
    EXPECT_EQ(Chars(r, 10, 70), std::string(70, '#')) << "right of the window, row " << r;
  }
  EXPECT_EQ(Chars(2, 4, 6), "######");
  EXPECT_EQ(Chars(6, 4, 6), "######");
}

// The scroll comes with the eighth letter and does not wait for a ninth, so text that fills the
// bottom right cell always costs the top row.
TEST_F(KitScreen, FillingTheLastCellOfTheWindowScrollsAtOnce) {
  KitWindow(1, 1, 4, 2);
  KitClearWindow();
  KitWrite("abcdefgh");
  EXPECT_EQ(Chars(0, 0, 4), "efgh");
  EXPECT_EQ(Chars(1, 0, 4), "    ");
  EXPECT_EQ(KitWhereX(), 1);
  EXPECT_EQ(KitWhereY(), 2);
}

// 139 times 14 characters is 1946, or 24 full rows and 26 cells. The bottom right cell stays free,
// which is why nothing scrolls.
TEST_F(KitScreen, TitleFillEndsOnTheBottomRowWithoutScrolling) {
  KitClearWindow();
  for (int i = 0; i < 139; ++i) KitWrite("*INSTALLATION*");
  std::string fill;
  for (int i = 0; i < 139; ++i) fill += "*INSTALLATION*";
  EXPECT_EQ(Chars(0, 0, 1946), fill) << "1946 characters from the top-left, no scrolling";
  EXPECT_EQ(Char(24, 26), ' ');
  EXPECT_EQ(KitWhereY(), 25);
  EXPECT_EQ(KitWhereX(), 27);
}

// Backspace moves without erasing: after "abcd" two of them lead back to the c, X replaces it, and
// after the carriage return Y replaces the a.
TEST_F(KitScreen, BellAndControlBytesTakeNoCell) {
  KitClearWindow();
  KitWrite("ab\acd\b\bX\rY");
  EXPECT_EQ(Chars(0, 0, 5), "YbXd ");
}

TEST_F(KitScreen, ClearWindowFillsItInTheTextAttribute) {
  FillScreen();
  KitWindow(5, 4, 75, 20);
  KitSetTextAttr(0x70);
  // Moves the cursor off the corner, so the position checks at the end prove that clearing brings
  // it home.
  KitWrite("x");
  KitClearWindow();
  EXPECT_EQ(Chars(3, 4, 71), std::string(71, ' '));
  EXPECT_EQ(Attr(19, 74), 0x70);
  EXPECT_EQ(Char(19, 75), '#');
  EXPECT_EQ(Char(20, 4), '#');
  EXPECT_EQ(KitWhereX(), 1);
  EXPECT_EQ(KitWhereY(), 1);
}

TEST_F(KitScreen, CursorPlacementInWindowAndOnScreen) {
  KitWindow(5, 4, 10, 6);
  KitGotoXY(2, 3);
  EXPECT_EQ(KitWhereX(), 2);
  EXPECT_EQ(KitWhereY(), 3);
  // The window is 6 by 3, so column 7 and row 4 are each one too far. Such a call is dropped
  // whole, not clamped to the edge.
  KitGotoXY(7, 1);  // outside the window: ignored
  KitGotoXY(1, 4);
  EXPECT_EQ(KitWhereX(), 2);
  EXPECT_EQ(KitWhereY(), 3);
  KitWindow(1, 1, 80, 25);
  KitCursorOnScreen(1, 23);
  KitWrite("Z");
  EXPECT_EQ(Char(22, 0), 'Z');
}

TEST_F(KitScreen, DeleteLineMovesTheFrameUp) {
  for (int r = 0; r < 25; ++r) WriteAt(RepeatChar(static_cast<char>('A' + r), 80), r, 0, 0x03);
  KitSetTextAttr(0x0F);
  KitCursorOnScreen(1, 19);
  for (int i = 0; i < 4; ++i) KitDeleteLine();
  EXPECT_EQ(Char(17, 0), 'A' + 17);
  EXPECT_EQ(Char(18, 0), 'A' + 22);
  EXPECT_EQ(Char(20, 79), 'A' + 24);
  for (int r = 21; r < 25; ++r) {
    EXPECT_EQ(Chars(r, 0, 80), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(Attr(r, 40), 0x0F);
  }
  EXPECT_EQ(KitWhereY(), 19) << "the cursor stays on its line";
}

// The colour replaces only the low four bits: 0x70 with 0x0E gives 0x7E.
TEST_F(KitScreen, TextColourKeepsTheBackground) {
  KitSetTextAttr(0x70);
  KitSetTextColor(0x0E);
  EXPECT_EQ(KitTextAttr(), 0x7E);
}

// A control byte n switches to table entry n, and the same byte again returns to entry 0. So b is
// written in 0x0E, c back in 0x03 and d in 0x05.
TEST_F(KitScreen, HighlightWriteTogglesBetweenTableEntries) {
  const uint8_t table[4] = {0x03, 0x0E, 0x05, 0x06};
  // The literal is split because a hex escape takes in every hex digit after it: "\x01b" would be
  // the single byte 0x1B.
  const char text[] =
      "a\x01"
      "b\x01"
      "c\x02"
      "d\x02"
      "e\x03"
      "f";
  // Row comes before column here, unlike KitGotoXY; the length leaves out the terminating zero.
  KitHighlightWrite(text, sizeof text - 1, 3, 10, table);
  EXPECT_EQ(Chars(2, 9, 6), "abcdef");
  EXPECT_EQ(Char(2, 15), 0) << "toggles take no cell";
  const uint8_t expected[] = {0x03, 0x0E, 0x03, 0x05, 0x03, 0x06};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Attr(2, 9 + i), expected[i]) << "cell " << i;
}

TEST_F(KitScreen, DirectWriteLeavesTheCursor) {
  KitGotoXY(3, 3);
  KitDirectWrite("panel", 5, 11, 31, 0x70);
  EXPECT_EQ(Chars(10, 30, 5), "panel");
  EXPECT_EQ(Attr(10, 34), 0x70);
  EXPECT_EQ(KitWhereX(), 3);
}

TEST_F(KitScreen, FramedBoxDrawsOnlyTheFrame) {
  FillScreen();
  // Corners are given as column, row, column, row. The text read back starts and ends one cell
  // outside the frame, to show that the box does not spill over.
  KitFramedBox(6, 4, 74, 20, 0x70, 0x71, "");
  EXPECT_EQ(Chars(3, 4, 71), "#\xD5" + std::string(67, '\xCD') + "\xB8#");
  EXPECT_EQ(Chars(10, 4, 71), "#\xB3" + std::string(67, '#') + "\xB3#");
  EXPECT_EQ(Chars(19, 4, 71), "#\xD4" + std::string(67, '\xCD') + "\xBE#");
  EXPECT_EQ(Attr(3, 5), 0x70);
  // Two letters in a width of 10 leave four cells on either side, so the title starts at column 4
  // and carries the second attribute.
  KitFramedBox(1, 1, 10, 3, 0x70, 0x71, "AB");
  EXPECT_EQ(Chars(0, 0, 10),
            "\xD5\xCD\xCD\xCD"
            "AB"
            "\xCD\xCD\xCD\xB8");
  EXPECT_EQ(Attr(0, 4), 0x71);
}

TEST_F(KitScreen, MonochromeMappingFoldsColours) {
  const char* saved = getenv("NO_COLOR");
  // Copied because setenv may invalidate the pointer getenv returned.
  std::string keep = saved ? saved : "";
  setenv("NO_COLOR", "1", 1);
  ASSERT_TRUE(KitIsMonochrome());
  struct Row {
    uint8_t in, out;
  } rows[] = {{0x70, 0x70}, {0x0F, 0x0F}, {0x0E, 0x0F}, {0x71, 0x70},
              {0x01, 0x07}, {0x07, 0x07}, {0x00, 0x00}, {0x1E, 0x70}};
  // In these rows a background other than black turns into reverse video, 0x70; on black, bright
  // colours become 0x0F and dark ones 0x07, while 0x00 stays invisible.
  for (const Row& r : rows) EXPECT_EQ(KitMapColor(r.in), r.out) << std::hex << int(r.in);
  // The environment belongs to the whole process, so a variable that was unset has to be removed
  // again, not left empty.
  if (saved) {
    setenv("NO_COLOR", keep.c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
}

}  // namespace
