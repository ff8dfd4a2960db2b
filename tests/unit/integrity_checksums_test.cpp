// The installer's pass over a real archive file: the same lanes as the
// sealing tool computes, the progress bar it paints, and the test screen.
#include <random>
#include <string>

#include "harness/temp_files.h"
#include "integrity/archive_check.h"
#include "integrity/lanes.h"
#include "integrity/release_checksums.h"
#include "platform/dos_file.h"
#include "video_fixture.h"

namespace {

constexpr int kBarRow = 15;
constexpr int kBarCol = 12;
constexpr uint8_t kBarAttr = 0x70;  // AttrCode 212

class ReleaseChecksumsTest : public VideoTest {
 protected:
  // Writes `size` random bytes and returns them.
  std::string MakeArchive(size_t size) {
    std::mt19937 gen(5);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    EXPECT_TRUE(twtest::WriteFile(path, bytes));
    return bytes;
  }

  // Runs the pass over the archive and returns the lanes.
  std::vector<uint16_t> Pass(int32_t coveredLength) {
    int16_t handle = DosOpen(path.c_str());
    EXPECT_GE(handle, 0);
    uint16_t lanes[kLaneCount];
    ComputeReleaseChecksums(handle, coveredLength, lanes);
    DosClose(handle);
    return {lanes, lanes + kLaneCount};
  }

  static std::vector<uint16_t> ToolLanes(const std::string& bytes, int32_t length) {
    uint16_t lanes[kLaneCount];
    ComputeLanes(reinterpret_cast<const uint8_t*>(bytes.data()), length, lanes);
    return {lanes, lanes + kLaneCount};
  }

  static int PaintedCells() {
    int n = 0;
    while (n < 60 && Attr(kBarRow, kBarCol + n) == kBarAttr) ++n;
    return n;
  }

  twtest::TempDir temp;
  std::string path = temp / "TW152OS2.ZIP";
};

TEST_F(ReleaseChecksumsTest, CoversTheLengthAsTheToolDoesAndFillsTheBar) {
  std::string bytes = MakeArchive(3 * kLaneChunkSize + 1000);
  for (int32_t covered : {int32_t(bytes.size()), int32_t(bytes.size()) - 72, 16384, 16385}) {
    memset(VideoMemory, 0, sizeof VideoMemory);
    EXPECT_EQ(Pass(covered), ToolLanes(bytes, covered)) << covered;
    EXPECT_EQ(PaintedCells(), 57) << covered;
  }
}

TEST_F(ReleaseChecksumsTest, NothingCoveredLeavesInitialValuesAndAnEmptyBar) {
  MakeArchive(1000);
  std::vector<uint16_t> initial;
  for (const LaneConstants& c : kLanes) initial.push_back(c.initial);
  for (int32_t covered : {0, -2}) {
    EXPECT_EQ(Pass(covered), initial) << covered;
    EXPECT_EQ(PaintedCells(), 0);
  }
}

// The archive shrank after it was found: the pass stops at the first empty
// read instead of asking again forever.
TEST_F(ReleaseChecksumsTest, PassEndsWhenTheFileRunsOutEarly) {
  std::string bytes = MakeArchive(20000);
  EXPECT_EQ(Pass(50000), ToolLanes(bytes, 20000));
  EXPECT_EQ(PaintedCells(), 20000 * 57 / 50000);
}

TEST_F(ReleaseChecksumsTest, TestScreenShowsTextBarAndHelpLine) {
  DrawIntegrityTestScreen();
  struct Row {
    int row, col;
    std::string text;
    uint8_t attr;
  } rows[] = {
      {0, 0, "INTEGRITY TEST: ", 0x0E},
      {0, 16, "Please wait!", 0x03},
      {2, 1, "SOFTWARE INSTALLATION", 0x03},
      {5, 5, "The release is now being tested for modifications.  Tarnwick should", 0x03},
      {7, 5, "to discourage modifications or additions to TW152OS2.ZIP.", 0x03},
      {12, 10, "\xDA\x49NTEGRITY TEST\xC4", 0x03},
      {14, 12, "0%           25%           50%           75%         100%", 0x03},
      {15, 12, "\xFE\xF9", 0x0E},
      {15, 68, "\xFE ", 0x0E},
      {17, 10, "\xC0\xC4", 0x03},
      {17, 69, "\xC4\xD9", 0x03},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Chars(r.row, r.col, static_cast<int>(r.text.size())), r.text)
        << r.row << "," << r.col;
    EXPECT_EQ(Attr(r.row, r.col), r.attr) << r.row << "," << r.col;
  }
  EXPECT_EQ(Attr(15, 69), 0x03);  // the frame after the track
}

}  // namespace
