#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "payload/extract.h"
#include "payload_fixture.h"
#include "platform/staged_file.h"
#include "screen/attributes.h"

namespace {

using payload_test::BuildInstaller;
using payload_test::Entries;
using payload_test::PatchHeader;
using twtest::FileExists;
using twtest::FileMtime;
using twtest::ReadFile;
using twtest::ReleaseTime;

// Sizes around the 16384-byte chunk, an empty entry among them.
const std::vector<size_t> kSizes = {5000, 16384, 16385, 0,    1,  32768, 32769, 100, 16383, 7,
                                    2000, 300,   40,    4096, 12, 999,   0,     77,  50000};

// Cells of the progress bar (row 15, columns 12..68) painted as done.
int PaintedCells() {
  int cells = 0;
  for (int col = 12; col < 12 + 57; ++col) {
    if (VideoMemory[(15 * 80 + col) * 2 + 1] == MapAttr(kAttrEditing)) ++cells;
  }
  return cells;
}

class ExtractEntryTest : public payload_test::PayloadTest {
 protected:
  // Stages entry n and, when it was written in full, puts it in place.
  bool ExtractAndCommit(int n) {
    const int16_t staged = ExtractEntry(n);
    return staged >= 0 && StageCommit(staged, ReleaseFileName(n)) == 0;
  }
  // Names in the target directory, hidden ones included.
  std::vector<std::string> TargetNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Target("")))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ExtractEntryTest, WritesEveryEntryByteForByteWithTheReleaseTime) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  int lastCells = PaintedCells();
  for (int n = 1; n <= kEntryCount; ++n) {
    SCOPED_TRACE(ReleaseFileName(n));
    EXPECT_TRUE(ExtractAndCommit(n));
    EXPECT_EQ(ReadFile(Target(ReleaseFileName(n))), entries[n - 1]);
    EXPECT_EQ(FileMtime(Target(ReleaseFileName(n))), ReleaseTime());
    EXPECT_GE(PaintedCells(), lastCells);
    lastCells = PaintedCells();
  }
  EXPECT_EQ(ProgressRemaining, 0);
  EXPECT_EQ(lastCells, 57);
}

// An empty entry still makes its one pass: the file appears, is stamped and
// the bar is repainted.
TEST_F(ExtractEntryTest, EmptyEntryGivesStampedEmptyFileAndOneRepaint) {
  auto sizes = kSizes;
  sizes[0] = 0;
  Open(BuildInstaller(Entries(sizes)));
  ProgressRemaining = ProgressTotal / 2;  // half done: the repaint shows 28 cells
  EXPECT_TRUE(ExtractAndCommit(1));
  EXPECT_TRUE(FileExists(Target("TW.EXE")));
  EXPECT_EQ(ReadFile(Target("TW.EXE")), "");
  EXPECT_EQ(FileMtime(Target("TW.EXE")), ReleaseTime());
  EXPECT_EQ(PaintedCells(), 28);
}

// Until the commit the old file stands as it was and no other name shows
// the new one; the commit replaces it whole.
TEST_F(ExtractEntryTest, StagedEntryReplacesTheOldFileOnlyAtTheCommit) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  ASSERT_TRUE(twtest::WriteFile(Target("TW.EXE"), std::string(100000, 'x')));
  ASSERT_TRUE(twtest::SetFileMtime(Target("TW.EXE"), 1000000000));
  const int16_t staged = ExtractEntry(1);
  ASSERT_GE(staged, 0);
  EXPECT_EQ(ReadFile(Target("TW.EXE")), std::string(100000, 'x'));
  EXPECT_EQ(FileMtime(Target("TW.EXE")), 1000000000);
  EXPECT_EQ(TargetNames(), std::vector<std::string>{"TW.EXE"});
  EXPECT_EQ(StageCommit(staged, "TW.EXE"), 0);
  EXPECT_EQ(ReadFile(Target("TW.EXE")), entries[0]);
  EXPECT_EQ(FileMtime(Target("TW.EXE")), ReleaseTime());
  EXPECT_EQ(TargetNames(), std::vector<std::string>{"TW.EXE"});
}

// The staging file cannot be made (no descriptor is left): the chunks are
// still read, nothing is written, the bar does not move and the old file
// keeps its bytes and date.
TEST_F(ExtractEntryTest, StagingThatCannotStartStillReadsEveryChunk) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  ASSERT_TRUE(twtest::WriteFile(Target("TW02.152"), "old"));
  ASSERT_TRUE(twtest::SetFileMtime(Target("TW02.152"), 1000000000));
  const int32_t remaining = ProgressRemaining;
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const int16_t staged = ExtractEntry(4);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_LT(staged, 0);
  EXPECT_EQ(ReadFile(Target("TW02.152")), "old");
  EXPECT_EQ(FileMtime(Target("TW02.152")), 1000000000);
  EXPECT_EQ(ProgressRemaining, remaining);
  // The next entry is read from its own offset, whatever happened before.
  EXPECT_TRUE(ExtractAndCommit(5));
  EXPECT_EQ(ReadFile(Target("TW03.152")), entries[4]);
}

// A header that points anywhere but inside the file is refused before any
// read or create: the call ends, and a file of that name is left alone.
TEST_F(ExtractEntryTest, HeaderValuesOutsideTheFileAreRefused) {
  struct Row {
    const char* what;
    uint32_t offset;  // 0 for "leave as packed"
    uint32_t size;
  };
  const auto file = BuildInstaller(Entries(kSizes));
  const uint32_t length = static_cast<uint32_t>(file.size());
  const Row rows[] = {
      {"negative offset", 0x80000000u, 10},
      {"offset -1", 0xFFFFFFFFu, 10},
      {"negative size", kFirstEntryOffset, 0x80000000u},
      {"size 2^32-1", kFirstEntryOffset, 0xFFFFFFFFu},
      {"size 2^31-1", kFirstEntryOffset, 0x7FFFFFFFu},
      {"offset at the end, size 1", length, 1},
      {"offset past the end", length + 5000, 0},
      {"one byte past the end", length - 100, 101},
      {"offset 2^31-1, size 2^31-1", 0x7FFFFFFFu, 0x7FFFFFFFu},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto bad = file;
    PatchHeader(bad, EntryOffsetField(2), row.offset);
    PatchHeader(bad, EntrySizeField(2), row.size);
    Open(bad);
    ASSERT_TRUE(twtest::WriteFile(Target("TWUTIL.EXE"), "keep"));
    const int32_t remaining = ProgressRemaining;
    EXPECT_LT(ExtractEntry(2), 0);
    EXPECT_EQ(ReadFile(Target("TWUTIL.EXE")), "keep");
    EXPECT_EQ(TargetNames(), std::vector<std::string>{"TWUTIL.EXE"});
    EXPECT_EQ(ProgressRemaining, remaining);
    DosClose(ReleaseHandle);
    ReleaseHandle = -1;
  }
  EXPECT_LT(ExtractEntry(0), 0);
  EXPECT_LT(ExtractEntry(20), 0);
  EXPECT_FALSE(FileExists(Target("TW.EXE")));
}

// Offsets that disagree with the layout but stay inside the file are
// followed as they stand: here entry 3 reads 50 bytes of the program image.
TEST_F(ExtractEntryTest, FollowsAnOffsetInsideTheFileWhereverItPoints) {
  auto file = BuildInstaller(Entries(kSizes));
  PatchHeader(file, EntryOffsetField(3), 100);
  PatchHeader(file, EntrySizeField(3), 50);
  Open(file);
  EXPECT_TRUE(ExtractAndCommit(3));
  std::string expected;
  for (int i = 100; i < 150; ++i) expected += static_cast<char>(file[i] ^ EntryKey(file.data(), 3));
  EXPECT_EQ(ReadFile(Target("TW01.152")), expected);
}

// The installer file lost its tail after the self-check: the read comes up
// short and the entry is incomplete. What was read never takes the name.
TEST_F(ExtractEntryTest, ShortReadLeavesNothingBehind) {
  const auto entries = Entries(kSizes);
  const auto file = BuildInstaller(entries);
  Open(file);
  ASSERT_TRUE(twtest::WriteFile(Target("TWHELP.IDX"), "old"));
  std::filesystem::resize_file(InstallerPath(), file.size() - 20000);
  EXPECT_LT(ExtractEntry(19), 0);
  EXPECT_EQ(ReadFile(Target("TWHELP.IDX")), "old");
  EXPECT_EQ(TargetNames(), std::vector<std::string>{"TWHELP.IDX"});
}

// A write that moves fewer bytes than asked (here the file-size limit stands
// in for a full disk) makes the entry incomplete, with nothing left behind.
TEST_F(ExtractEntryTest, ShortWriteLeavesNothingBehind) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  int16_t staged;
  {
    twtest::FileSizeLimit limit(20000);
    staged = ExtractEntry(19);  // 50000 bytes
  }
  EXPECT_LT(staged, 0);
  EXPECT_TRUE(TargetNames().empty());
}

}  // namespace
