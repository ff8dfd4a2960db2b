#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "payload_fixture.h"
#include "platform/program.h"

namespace {

using payload_test::BuildInstaller;
using payload_test::Entries;
using payload_test::PatchHeader;

const std::vector<size_t> kSizes = {3000, 200, 0,  16384, 10, 10, 10, 10, 10,   10,
                                    10,   10,  10, 10,    10, 10, 10, 10, 16385};

// Console lines land in video memory when no terminal has been set up; a
// death test's child shows them by printing the screen on its way out.
void PrintScreenAtExit() {
  std::atexit([] {
    for (int row = 0; row < kScreenRows; ++row) {
      std::string line;
      for (int col = 0; col < kScreenCols; ++col)
        line += static_cast<char>(VideoMemory[(row * kScreenCols + col) * 2]);
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  });
}

class SelfCheckTest : public payload_test::PayloadTest {
 protected:
  // Opens `file` as the install sequence does, up to the self-check.
  void Prepare(const std::vector<uint8_t>& file, mode_t mode = 0644) {
    // A new file each time, with the row's mode.
    std::filesystem::remove(InstallerPath());
    ASSERT_TRUE(twtest::WriteFile(InstallerPath(), payload_test::AsString(file)));
    ASSERT_EQ(chmod(InstallerPath().c_str(), mode), 0);
    ReleaseHandle = DosOpen(InstallerPath().c_str());
    InstallerSize = static_cast<int32_t>(file.size());
  }
};

// Each fault ends the run with its own console line and exit code 200.
TEST_F(SelfCheckTest, FaultyInstallerFilesEndTheRun) {
  struct Row {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    mode_t mode;
    const char* message;
  };
  const Row rows[] = {
      {"unreadable file", [](auto&) {}, 0333, "Unable to open release file"},
      {"shorter than image and header", [](auto& f) { f.resize(kFirstEntryOffset - 1); }, 0644,
       "Release file empty"},
      {"bytes appended", [](auto& f) { f.resize(f.size() + 512, 0); }, 0644,
       "Release file invalid"},
      {"last byte cut", [](auto& f) { f.pop_back(); }, 0644, "Release file invalid"},
      {"cut right after the header", [](auto& f) { f.resize(kFirstEntryOffset); }, 0644,
       "Release file invalid"},
      {"TotalSize of 2^32 - 1", [](auto& f) { PatchHeader(f, kTotalSizeField, 0xFFFFFFFFu); }, 0644,
       "Release file invalid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto file = BuildInstaller(Entries(kSizes));
    row.change(file);
    Prepare(file, row.mode);
    EXPECT_EXIT((PrintScreenAtExit(), VerifyReleaseFile()), ::testing::ExitedWithCode(200),
                row.message);
    if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
    ReleaseHandle = -1;
  }
}

// Only the total is checked: altered entry bytes and offsets that disagree
// with the layout pass, and the header is left unscrambled for extraction.
TEST_F(SelfCheckTest, PassesWhenOnlyTheTotalIsRight) {
  auto file = BuildInstaller(Entries(kSizes));
  file[kFirstEntryOffset + 10] ^= 0xFF;
  PatchHeader(file, EntryOffsetField(7), 12345);
  Prepare(file);
  VerifyReleaseFile();
  EXPECT_EQ(HeaderTotalSize(ReleaseHeader()), file.size());
  EXPECT_EQ(HeaderEntryOffset(ReleaseHeader(), 7), 12345u);
  EXPECT_EQ(HeaderEntrySize(ReleaseHeader(), 19), 16385u);
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + kHeaderOffset, ReleaseBuffer));
  uint8_t next = 0;  // the handle is left at the first entry
  EXPECT_EQ(DosRead(ReleaseHandle, 1, &next), 1);
  EXPECT_EQ(next, file[kFirstEntryOffset]);
}

TEST_F(SelfCheckTest, ProgressCountersStartWithTheEntriesStillToWrite) {
  struct Row {
    uint32_t firstOffset;
    int32_t installerSize;
    int32_t remaining;
  } rows[] = {
      {46403, 100000, 53597},
      {0, 2147483647, 2147483647},
      {0xFFFFFFFFu, 5, INT32_MIN},  // a hostile header clamps, never wraps
      {0x80000000u, 2147483647, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.firstOffset);
    WriteLE32(ReleaseBuffer + kHeaderOffset + EntryOffsetField(1), row.firstOffset);
    InstallerSize = row.installerSize;
    StartProgressCounters();
    EXPECT_EQ(ProgressTotal, row.installerSize);
    EXPECT_EQ(ProgressRemaining, row.remaining);
  }
}

// The installer checks its own file: program parameter 0 is the running
// executable, here this test program, which is no installer file.
TEST_F(SelfCheckTest, ChecksTheRunningProgramItself) {
  OpenReleaseFile();
  MeasureInstallerFile();
  EXPECT_GE(ReleaseHandle, 0);
  EXPECT_EQ(InstallerSize, static_cast<int32_t>(std::filesystem::file_size("/proc/self/exe")));
  EXPECT_EXIT((PrintScreenAtExit(), VerifyReleaseFile()), ::testing::ExitedWithCode(200),
              "Release file invalid");
}

}  // namespace
