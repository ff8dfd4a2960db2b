// Text files as the state file uses them: any line end in, CR LF out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

class TextFileTest : public TempCwdTest {
 protected:
  std::vector<std::string> ReadLines(const std::string& bytes, int max = 255) {
    Put("TARNWIK.INS", bytes);
    std::vector<std::string> lines;
    TextFile f;
    EXPECT_TRUE(TextOpenRead(f, "tarnwik.ins"));
    std::vector<char> line(static_cast<size_t>(max) + 1);
    while (!TextAtEnd(f) && lines.size() < 100) {
      int len = TextReadLine(f, line.data(), max);
      EXPECT_EQ(static_cast<size_t>(len), strlen(line.data()));
      lines.emplace_back(line.data(), static_cast<size_t>(len));
    }
    EXPECT_TRUE(TextClose(f));
    return lines;
  }
};

TEST_F(TextFileTest, SplitsLinesAtEveryLineEnd) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const std::string x511(511, 'x');
  const Case cases[] = {
      {"C:\\REL\r\nC:\\TW\r\n", {"C:\\REL", "C:\\TW"}},
      {"/home/ann\n/opt/tw\n", {"/home/ann", "/opt/tw"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},  // lone CR, then CR LF, then no line end
      {"\r\nB\r\n", {"", "B"}},      // an empty first line stays empty
      {"ONLY", {"ONLY"}},
      {"", {}},
      {x511 + "\r\nB", {x511, "B"}},  // CR and LF in different buffer fills
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLines(c.bytes, 600), c.lines) << c.bytes;
}

TEST_F(TextFileTest, KeepsFirstBytesOfLongLineAndSkipsTheRest) {
  std::string longLine;
  for (int i = 0; i < 700; ++i) longLine += static_cast<char>('A' + i % 26);
  auto lines = ReadLines(longLine + "\r\nNEXT\r" + longLine + "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], longLine.substr(0, 255));
  EXPECT_EQ(lines[1], "NEXT");
  EXPECT_EQ(lines[2], longLine.substr(0, 255));
}

TEST_F(TextFileTest, MissingFileFailsToOpenAndReadsAsEnded) {
  TextFile f;
  EXPECT_FALSE(TextOpenRead(f, "TARNWIK.INS"));
  EXPECT_TRUE(TextAtEnd(f));
  EXPECT_FALSE(TextOpenRead(f, "NODIR\\TARNWIK.INS"));
}

TEST_F(TextFileTest, ReadsReadOnlyFile) {
  Put("TARNWIK.INS", "A\r\n", 0444);
  TextFile f;
  ASSERT_TRUE(TextOpenRead(f, "TARNWIK.INS"));
  char line[256];
  EXPECT_EQ(TextReadLine(f, line, 255), 1);
  EXPECT_TRUE(TextClose(f));
}

TEST_F(TextFileTest, WritesEachLineWithCrLf) {
  Put("tarnwik.ins", "previous contents that are longer");
  const std::string longLine(600, 'L');
  TextFile f;
  ASSERT_TRUE(TextCreate(f, "TARNWIK.INS"));
  EXPECT_TRUE(TextWriteLine(f, "C:\\REL", 6));
  EXPECT_TRUE(TextWriteLine(f, "", 0));
  EXPECT_TRUE(TextWriteLine(f, longLine.c_str(), static_cast<int>(longLine.size())));
  EXPECT_TRUE(TextClose(f));
  EXPECT_EQ(Slurp("tarnwik.ins"), "C:\\REL\r\n\r\n" + longLine + "\r\n");
}

TEST_F(TextFileTest, CreateRefusesReadOnlyFileAndLink) {
  Put("TARNWIK.INS", "kept", 0444);
  Put("elsewhere", "kept too");
  fs::create_symlink("elsewhere", "STATE.INS");
  TextFile f;
  EXPECT_FALSE(TextCreate(f, "TARNWIK.INS"));
  EXPECT_FALSE(TextWriteLine(f, "x", 1));
  EXPECT_FALSE(TextCreate(f, "STATE.INS"));
  EXPECT_EQ(Slurp("TARNWIK.INS"), "kept");
  EXPECT_EQ(Slurp("elsewhere"), "kept too");
}

}  // namespace
}  // namespace platform_test
