#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>

#include "payload/extract.h"
#include "payload_fixture.h"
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

class ExtractEntryTest : public payload_test::PayloadTest {};

TEST_F(ExtractEntryTest, WritesEveryEntryByteForByteWithTheReleaseTime) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  int lastCells = PaintedCells();
  for (int n = 1; n <= kEntryCount; ++n) {
    SCOPED_TRACE(ReleaseFileName(n));
    EXPECT_TRUE(ExtractEntry(n));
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
  EXPECT_TRUE(ExtractEntry(1));
  EXPECT_TRUE(FileExists(Target("TW.EXE")));
  EXPECT_EQ(ReadFile(Target("TW.EXE")), "");
  EXPECT_EQ(FileMtime(Target("TW.EXE")), ReleaseTime());
  EXPECT_EQ(PaintedCells(), 28);
}

TEST_F(ExtractEntryTest, ReplacesAndTruncatesAnExistingWritableFile) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  ASSERT_TRUE(twtest::WriteFile(Target("TW.EXE"), std::string(100000, 'x')));
  EXPECT_TRUE(ExtractEntry(1));
  EXPECT_EQ(ReadFile(Target("TW.EXE")), entries[0]);
}

// The create fails: the chunks are still read, nothing is written, the bar
// does not move and the old file keeps its bytes and date.
TEST_F(ExtractEntryTest, ReadOnlyExistingFileIsKeptAndReportedIncomplete) {
  Open(BuildInstaller(Entries(kSizes)));
  ASSERT_TRUE(twtest::WriteFile(Target("TW02.152"), "old"));
  ASSERT_TRUE(twtest::SetFileMtime(Target("TW02.152"), 1000000000));
  ASSERT_EQ(chmod(Target("TW02.152").c_str(), 0444), 0);
  const int32_t remaining = ProgressRemaining;
  EXPECT_FALSE(ExtractEntry(4));
  EXPECT_EQ(ReadFile(Target("TW02.152")), "old");
  EXPECT_EQ(FileMtime(Target("TW02.152")), 1000000000);
  EXPECT_EQ(ProgressRemaining, remaining);
  // The next entry is read from its own offset, whatever happened before.
  EXPECT_TRUE(ExtractEntry(5));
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
    EXPECT_FALSE(ExtractEntry(2));
    EXPECT_EQ(ReadFile(Target("TWUTIL.EXE")), "keep");
    EXPECT_EQ(ProgressRemaining, remaining);
    DosClose(ReleaseHandle);
    ReleaseHandle = -1;
  }
  EXPECT_FALSE(ExtractEntry(0));
  EXPECT_FALSE(ExtractEntry(20));
  EXPECT_FALSE(FileExists(Target("TW.EXE")));
}

// Offsets that disagree with the layout but stay inside the file are
// followed as they stand: here entry 3 reads 50 bytes of the program image.
TEST_F(ExtractEntryTest, FollowsAnOffsetInsideTheFileWhereverItPoints) {
  auto file = BuildInstaller(Entries(kSizes));
  PatchHeader(file, EntryOffsetField(3), 100);
  PatchHeader(file, EntrySizeField(3), 50);
  Open(file);
  EXPECT_TRUE(ExtractEntry(3));
  std::string expected;
  for (int i = 100; i < 150; ++i) expected += static_cast<char>(file[i] ^ EntryKey(file.data(), 3));
  EXPECT_EQ(ReadFile(Target("TW01.152")), expected);
}

// The installer file lost its tail after the self-check: the read comes up
// short, the file holds what could be read, and the entry is incomplete.
TEST_F(ExtractEntryTest, ShortReadLeavesAShortFileAndReportsIt) {
  const auto entries = Entries(kSizes);
  const auto file = BuildInstaller(entries);
  Open(file);
  std::filesystem::resize_file(InstallerPath(), file.size() - 20000);
  EXPECT_FALSE(ExtractEntry(19));
  EXPECT_EQ(ReadFile(Target("TWHELP.IDX")), entries[18].substr(0, 30000));
}

// A write that moves fewer bytes than asked (here the file-size limit stands
// in for a full disk) makes the entry incomplete.
TEST_F(ExtractEntryTest, ShortWriteReportsTheEntryIncomplete) {
  const auto entries = Entries(kSizes);
  Open(BuildInstaller(entries));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 20000;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool complete = ExtractEntry(19);  // 50000 bytes
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(complete);
  EXPECT_EQ(ReadFile(Target("TWHELP.IDX")), entries[18].substr(0, 20000));
}

}  // namespace
