// A fixture for tests that work on video memory without a terminal: every
// test starts with blank cells, the kit's full-screen window, attribute 07h,
// the cursor home, an empty keyboard queue and a colour display.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kit.h"
#include "platform/terminal/key_decoder.h"
#include "platform/video.h"
#include "screen/display.h"

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(VideoMemory, 0, sizeof VideoMemory);
    KitWindow(1, 1, 80, 25);
    KitSetTextAttr(0x07);
    KitSetCursorVisible(true);
    KeyboardReset();
    MonoDisplay = false;
  }

  // count characters from 0-based (row, col), continuing into the next row.
  static std::string Chars(int row, int col, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(VideoMemory[(row * 80 + col + i) * 2]);
    return s;
  }
  static uint8_t Attr(int row, int col) { return VideoMemory[(row * 80 + col) * 2 + 1]; }
  static char Char(int row, int col) {
    return static_cast<char>(VideoMemory[(row * 80 + col) * 2]);
  }

  // Queues keys as a terminal would send them; a trailing lone ESC is
  // settled at once instead of after the wait for a sequence.
  static void Type(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 32) {
      std::string part = bytes.substr(i, 32);
      KeyboardFeed(part.data(), static_cast<int>(part.size()));
    }
    KeyboardTimeout();
  }
};
