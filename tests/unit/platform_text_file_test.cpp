// Text files as the state file uses them: any line end in, CR LF out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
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

// A read-only file or a directory keeps the name: the close fails and
// leaves nothing behind.
TEST_F(TextFileTest, ReadOnlyFileOrDirectoryKeepsTheName) {
  Put("TARNWIK.INS", "kept", 0444);
  fs::create_directory("STATE.INS");
  for (const char* name : {"TARNWIK.INS", "STATE.INS"}) {
    TextFile f;
    ASSERT_TRUE(TextCreate(f, name));
    EXPECT_TRUE(TextWriteLine(f, "x", 1));
    EXPECT_FALSE(TextClose(f)) << name;
  }
  EXPECT_EQ(Slurp("TARNWIK.INS"), "kept");
  EXPECT_TRUE(fs::is_empty("STATE.INS"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

// The file is written where no name shows it and renamed into place: until
// the close the old contents stand, a link under the name is replaced
// (never followed) and a second name of the old file keeps the old bytes.
TEST_F(TextFileTest, NewContentsTakeTheNameOnlyAtTheClose) {
  Put("elsewhere", "outside");
  fs::create_symlink("elsewhere", "LINKED.INS");
  Put("shared", "shared");
  ASSERT_EQ(link("shared", "TARNWIK.INS"), 0);
  for (const char* name : {"LINKED.INS", "TARNWIK.INS"}) {
    SCOPED_TRACE(name);
    const std::string before = Slurp(name);
    TextFile f;
    ASSERT_TRUE(TextCreate(f, name));
    EXPECT_TRUE(TextWriteLine(f, "new", 3));
    EXPECT_EQ(Slurp(name), before);
    EXPECT_TRUE(TextClose(f));
    EXPECT_EQ(Slurp(name), "new\r\n");
    EXPECT_FALSE(fs::is_symlink(name));
  }
  EXPECT_EQ(Slurp("elsewhere"), "outside");
  EXPECT_EQ(Slurp("shared"), "shared");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4)
      << "no staging file is left";
}

// A write that fails (the file-size limit stands in for a full disk) keeps
// the old file under the name, and nothing else is left.
TEST_F(TextFileTest, FailedWriteLeavesTheOldFile) {
  Put("TARNWIK.INS", "old\r\n");
  const std::string longLine(3000, 'L');
  TextFile f;
  ASSERT_TRUE(TextCreate(f, "TARNWIK.INS"));
  bool written;
  {
    twtest::FileSizeLimit limit(1000);
    written = TextWriteLine(f, longLine.c_str(), static_cast<int>(longLine.size()));
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(TextClose(f));
  EXPECT_EQ(Slurp("TARNWIK.INS"), "old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace platform_test
