// The screen layer on video memory: attribute mapping, boxes, the help line
// and direct writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/bios.h"
#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/help_line.h"
#include "screen/text.h"
#include "video_fixture.h"

namespace {

// MapAttr reads the global MonoDisplay at each call, so every code is tried under both settings.
// Code 132 gives 14 in colour and 15 in mono; codes such as 200 pass through unchanged.
TEST(MapAttr, MapsLogicalCodesPerAdapter) {
  struct Row {
    uint8_t code, colour, mono;
  } rows[] = {
      {7, 7, 7},     {131, 3, 7}, {132, 14, 15},   {212, 112, 112},
      {213, 213, 7}, {0, 0, 0},   {200, 200, 200}, {15, 15, 15},
  };
  for (const Row& r : rows) {
    MonoDisplay = false;
    EXPECT_EQ(MapAttr(r.code), r.colour) << "colour, code " << int(r.code);
    MonoDisplay = true;
    EXPECT_EQ(MapAttr(r.code), r.mono) << "mono, code " << int(r.code);
  }
  // The flag is shared by the whole test program; later tests expect colour attributes.
  MonoDisplay = false;
}

// NO_COLOR set and not empty makes the display monochrome, as an MDA's
// equipment word (bits 4-5 = 11b) would.
TEST(Display, NoColorMeansMonochromeAtB000) {
  const char* saved = getenv("NO_COLOR");
  // The value is copied because the setenv and unsetenv calls below may invalidate the pointer
  // from getenv.
  std::string keep = saved ? saved : "";
  unsetenv("NO_COLOR");
  // What the display is without NO_COLOR depends on where the test runs, so the result is kept as
  // the baseline for the empty value.
  bool plainMono = KitIsMonochrome();
  setenv("NO_COLOR", "", 1);
  EXPECT_EQ(KitIsMonochrome(), plainMono) << "an empty NO_COLOR counts as unset";
  setenv("NO_COLOR", "1", 1);
  EXPECT_EQ(BiosEquipmentWord() & 0x30, 0x30);
  DetectDisplay();
  EXPECT_TRUE(MonoDisplay);
  EXPECT_EQ(VideoSegment, 0xB000);
  // An unset variable and an empty one are told apart here, so the environment ends exactly as it
  // was found.
  if (saved) {
    setenv("NO_COLOR", keep.c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
  // DetectDisplay changed both globals; put them back to colour for the tests that follow.
  MonoDisplay = false;
  VideoSegment = 0xB800;
}

// A start line above the end line hides the cursor (9-0), and so does a start of 0x14 even when
// the end equals it; 0x13-0x13 still shows.
TEST(Display, CursorShapeShowsOrHidesTheCursor) {
  struct Row {
    uint8_t start, end;
    bool visible;
  } rows[] = {{0x06, 0x07, true},  {0x0B, 0x0D, true},  {0x00, 0x00, true},
              {0x09, 0x00, false}, {0x14, 0x14, false}, {0x13, 0x13, true}};
  for (const Row& r : rows) {
    BiosSetCursorShape(r.start, r.end);
    EXPECT_EQ(KitCursorVisible(), r.visible) << int(r.start) << "-" << int(r.end);
  }
  // CursorOff and CursorOn must work for either display, so both settings of the flag are tried.
  for (bool mono : {false, true}) {
    MonoDisplay = mono;
    CursorOff();
    EXPECT_FALSE(KitCursorVisible()) << "mono " << mono;
    CursorOn();
    EXPECT_TRUE(KitCursorVisible()) << "mono " << mono;
  }
  MonoDisplay = false;
}

using ScreenLayer = VideoTest;

// Columns 75 to 79 take five characters; the other five go on at column 0 of row 6. Untouched
// cells read as 0, which is how the checks tell that nothing was written.
TEST_F(ScreenLayer, WriteAtRunsOnIntoTheNextRow) {
  WriteAt("0123456789", 5, 75, kAttrHighlight);
  EXPECT_EQ(Chars(5, 75, 5), "01234");
  EXPECT_EQ(Chars(6, 0, 5), "56789");
  EXPECT_EQ(Attr(6, 4), 14);
  EXPECT_EQ(Char(6, 5), 0) << "nothing beyond the text";
  WriteAt(RepeatChar('x', 0), 5, 0, kAttrFrame);
  EXPECT_EQ(Char(5, 0), 0);
}

TEST_F(ScreenLayer, DrawBoxFramesTheScreen) {
  // Height and width count the interior only: 20 rows and 78 columns plus the border fill rows 2
  // to 23 and columns 0 to 79.
  DrawBox(2, 0, 20, 78);
  EXPECT_EQ(Chars(2, 0, 80), "\xDA" + std::string(78, '\xC4') + "\xBF");
  for (int r = 3; r <= 22; ++r) {
    ASSERT_EQ(Chars(r, 0, 80), "\xB3" + std::string(78, ' ') + "\xB3") << "row " << r;
  }
  EXPECT_EQ(Chars(23, 0, 80), "\xC0" + std::string(78, '\xC4') + "\xD9");
  EXPECT_EQ(Char(24, 0), 0);
  EXPECT_EQ(Char(1, 79), 0);
  EXPECT_EQ(Attr(12, 40), 3) << "the interior takes the frame attribute";
}

TEST_F(ScreenLayer, DrawBoxCoversItsRowsAndColumnsOnly) {
  WriteAt(RepeatChar('#', 80), 14, 0, kAttrPlain);
  WriteAt(RepeatChar('#', 80), 17, 0, kAttrPlain);
  // The border lies on rows 15 and 19 and columns 10 and 69. The '#' row at 17 crosses the box, so
  // it must vanish inside and survive on both sides; the one at 14 shows that nothing is written
  // above.
  DrawBox(15, 10, 3, 58);
  for (int r = 15; r <= 19; ++r) {
    EXPECT_EQ(Char(r, 9), r == 17 ? '#' : 0) << "left of the box, row " << r;
    EXPECT_NE(Char(r, 10), 0);
    EXPECT_NE(Char(r, 69), 0);
    EXPECT_EQ(Char(r, 70), r == 17 ? '#' : 0) << "right of the box, row " << r;
  }
  EXPECT_EQ(Chars(14, 10, 60), std::string(60, '#'));
  EXPECT_EQ(Chars(17, 11, 58), std::string(58, ' ')) << "the interior is cleared";
  EXPECT_EQ(Char(20, 10), 0);
}

// One blank on each side makes the interior 53 + 2 = 55 wide and the box 57, columns 10 to 66. The
// blanks at 11 and 65 keep the frame attribute; only the text at 12 to 64 is highlighted.
TEST_F(ScreenLayer, DrawTextBoxFitsAroundItsText) {
  std::string text(53, 'T');
  DrawTextBox(text.c_str(), 16, 10);
  EXPECT_EQ(Chars(16, 10, 57), "\xDA" + std::string(55, '\xC4') + "\xBF");
  EXPECT_EQ(Chars(17, 10, 57), "\xB3 " + text + " \xB3");
  EXPECT_EQ(Chars(18, 10, 57), "\xC0" + std::string(55, '\xC4') + "\xD9");
  EXPECT_EQ(Char(17, 67), 0);
  EXPECT_EQ(Attr(17, 11), 3);
  EXPECT_EQ(Attr(17, 12), 14);
  EXPECT_EQ(Attr(17, 64), 14);
  EXPECT_EQ(Attr(17, 65), 3);
}

TEST_F(ScreenLayer, HelpLineHighlightsKeysAndBlanksToColumn67) {
  WriteAt(RepeatChar('#', 80), 0, 0, kAttrPlain);
  WriteAt("Tarnwick", 0, 72, kAttrPlain);
  // Each \x01 switches the highlight and takes no column. The literal is split before "ESC"
  // because 'E' is a hex digit and would otherwise become part of the escape.
  ShowHelpLine(
      "\x01INSTALLATION: F10\x01-Continue, \x01"
      "ESC\x01-Cancel");
  EXPECT_EQ(Chars(0, 0, 38), "INSTALLATION: F10-Continue, ESC-Cancel");
  for (int c = 0; c < 38; ++c) {
    // "INSTALLATION: F10" fills columns 0 to 16, "-Continue, " runs to 27, and "ESC" takes 28 to
    // 30.
    bool key = c < 17 || (c >= 28 && c < 31);
    ASSERT_EQ(Attr(0, c), key ? 14 : 3) << "column " << c;
  }
  // The 38 characters of text are followed by 30 blanks, up to column 67.
  EXPECT_EQ(Chars(0, 38, 30), std::string(30, ' '));
  EXPECT_EQ(Attr(0, 38), 7);
  EXPECT_EQ(Attr(0, 67), 7);
  EXPECT_EQ(Chars(0, 68, 12), "####Tarnwick") << "columns 68-79 are left alone";
}

// The line starts in the normal attribute, so text without a switch stays in it. Seven characters
// and 61 blanks again end at column 67.
TEST_F(ScreenLayer, HelpLineWithoutTogglesIsAllNormal) {
  ShowHelpLine("RELEASE");
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Attr(0, c), 3);
  EXPECT_EQ(Chars(0, 7, 61), std::string(61, ' '));
  EXPECT_EQ(Char(0, 68), 0);
}

}  // namespace
