// The installer image as the build leaves it: hardened like a distribution's
// programs, with the key block in place, and the build's image check that
// refuses an image with a key byte of 00.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "payload/release_layout.h"

namespace {

using twtest::BinPath;
using twtest::ReadFile;
using twtest::RunProgram;
using twtest::RunResult;

RunResult Readelf(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"readelf", "-W"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(BinPath("twinstall"));
  RunResult r = RunProgram({.argv = argv});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r;
}

// The fields of the program header line of `type` in `readelf -l` output:
// type, offset, address, physical address, file size, memory size, flags.
std::vector<std::string> ProgramHeader(const std::string& listing, const std::string& type) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (!words.empty() && words[0] == type) return words;
  }
  return {};
}

TEST(InstallerImage, IsHardenedLikeADistributionProgram) {
  EXPECT_NE(Readelf({"-h"}).out.find("Type:                              DYN "), std::string::npos)
      << "not position-independent";

  const std::string segments = Readelf({"-l"}).out;
  const auto relro = ProgramHeader(segments, "GNU_RELRO");
  ASSERT_GE(relro.size(), 6u) << segments;
  // The loader protects whole pages only: the read-only-after-relocation
  // part must end on a page boundary, or its tail (the GOT) stays writable.
  const uint64_t relroEnd = std::stoull(relro[2], nullptr, 16) + std::stoull(relro[5], nullptr, 16);
  EXPECT_EQ(relroEnd % 4096, 0u) << segments;
  const auto stack = ProgramHeader(segments, "GNU_STACK");
  ASSERT_GE(stack.size(), 7u) << segments;
  EXPECT_EQ(stack[6].find('E'), std::string::npos) << "executable stack: " << segments;

  const std::string dynamic = Readelf({"-d"}).out;
  EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS\)\s+.*BIND_NOW)")) ||
              std::regex_search(dynamic, std::regex(R"(\(FLAGS_1\)\s+Flags:.*\bNOW\b)")))
      << dynamic;
  EXPECT_EQ(dynamic.find("TEXTREL"), std::string::npos) << dynamic;

  // The stack protector's and FORTIFY's run-time checks are imported.
  const std::string symbols = Readelf({"--use-dynamic", "-s"}).out;
  EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos) << symbols;
  EXPECT_TRUE(std::regex_search(symbols, std::regex(R"(__\w+_chk\b)"))) << symbols;
}

TEST(InstallerImage, CarriesTheKeyBlockAtItsFixedOffset) {
  const std::string image = ReadFile(BinPath("twinstall"));
  ASSERT_GE(image.size(), static_cast<size_t>(kKeyBlockEnd));
  EXPECT_EQ(image.substr(kKeyBlockOffset, kKeyBlockSize),
            std::string(reinterpret_cast<const char*>(kKeyBlock.bytes), kKeyBlockSize));
  for (int n = 1; n <= kEntryCount; ++n) EXPECT_NE(image[EntryKeyPosition(n)], 0) << n;
}

// The check the build runs on every image it links (twpack check-image)
// fails, and says where, on an image whose keys are not the key block's.
TEST(InstallerImage, BuildCheckRefusesAnImageWithAZeroKey) {
  twtest::TempDir temp;
  const std::string good = ReadFile(BinPath("twinstall"));
  const std::string path = temp / "twinstall";
  auto check = [&](const std::string& bytes) {
    EXPECT_TRUE(twtest::WriteFile(path, bytes));
    return RunProgram({.argv = {BinPath("twpack"), "check-image", path}});
  };
  RunResult ok = check(good);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;

  struct Row {
    const char* what;
    int32_t at;
    uint8_t value;
    const char* message;
  };
  const int32_t firstHeaderKey = kHeaderOffset - HeaderKeyDistance;
  const Row rows[] = {
      {"entry 1's key", EntryKeyPosition(1), 0, "entry 1 (TW.EXE) has the key 00"},
      {"entry 19's key", EntryKeyPosition(19), 0, "entry 19 (TWHELP.IDX) has the key 00"},
      {"first header key", firstHeaderKey, 0, "header byte 46000 has the key 00"},
      {"last header key", kKeyBlockEnd - 1, 0, "header byte 46402 has the key 00"},
      {"a key changed, none 00", EntryKeyPosition(7),
       static_cast<uint8_t>(kKeyBlock.bytes[6] ^ 0x80), "the key block is not in place"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bad = good;
    bad[row.at] = static_cast<char>(row.value);
    RunResult r = check(bad);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::to_string(row.at)), std::string::npos) << r.err;
  }
}

}  // namespace
