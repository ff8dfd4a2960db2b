// twstrip: an executable without its section headers still loads and runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/run_program.h"
#include "harness/temp_files.h"

namespace {

namespace fs = std::filesystem;

uint64_t ReadLE(const std::string& b, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[at + i]);
  return value;
}

// The furthest byte the program headers cover.
uint64_t SegmentsEnd(const std::string& elf) {
  const uint64_t phoff = ReadLE(elf, 0x20, 8);
  uint64_t end = 0;
  for (uint64_t i = 0; i < ReadLE(elf, 0x38, 2); ++i) {
    const size_t ph = phoff + i * ReadLE(elf, 0x36, 2);
    end = std::max(end, ReadLE(elf, ph + 0x08, 8) + ReadLE(elf, ph + 0x20, 8));
  }
  return end;
}

uint64_t SectionCount(const std::string& elf) {
  return ReadLE(elf, 0x3C, 2);
}

class TwstripTest : public twtest::TempDirTest {};

TEST_F(TwstripTest, StrippedProgramRunsAsBefore) {
  // A tool of the build, linked with its section headers.
  const std::string original = twtest::BinPath("twsample");
  const std::string copy = temp / "program";
  fs::copy_file(original, copy);
  ASSERT_GT(SectionCount(twtest::ReadFile(copy)), 0u);

  auto strip = twtest::RunProgram({.argv = {twtest::BinPath("twstrip"), copy}});
  ASSERT_EQ(strip.exitCode, 0) << strip.err;

  const std::string stripped = twtest::ReadFile(copy);
  EXPECT_EQ(SectionCount(stripped), 0u);
  EXPECT_EQ(ReadLE(stripped, 0x28, 8), 0u);  // no section header table offset
  EXPECT_EQ(stripped.size(), SegmentsEnd(stripped));
  EXPECT_LT(stripped.size(), fs::file_size(original));

  // The line it prints, for the build's log, gives the stripped length.
  EXPECT_NE(strip.out.find(": " + std::to_string(stripped.size()) + " bytes = headers "),
            std::string::npos)
      << strip.out;

  auto before = twtest::RunProgram({.argv = {original}});
  auto after = twtest::RunProgram({.argv = {copy}});
  EXPECT_EQ(after.exitCode, before.exitCode);
  EXPECT_EQ(after.err, before.err);
}

TEST_F(TwstripTest, RefusesWhatIsNotAnElfExecutableAndLeavesItAlone) {
  const std::string path = temp / "notes.txt";
  ASSERT_TRUE(
      twtest::WriteFile(path, "plain text, long enough to hold an ELF header's 64 bytes..."));
  auto strip = twtest::RunProgram({.argv = {twtest::BinPath("twstrip"), path}});
  EXPECT_EQ(strip.exitCode, 1);
  EXPECT_EQ(twtest::ReadFile(path), "plain text, long enough to hold an ELF header's 64 bytes...");
}

// The build strips the installer image: it ends with its last segment.
TEST(InstallerImage, HasNoSectionHeaders) {
  const std::string image = twtest::ReadFile(twtest::BinPath("twinstall"));
  ASSERT_GT(image.size(), 64u);
  EXPECT_EQ(SectionCount(image), 0u);
  EXPECT_EQ(image.size(), SegmentsEnd(image));
}

}  // namespace
