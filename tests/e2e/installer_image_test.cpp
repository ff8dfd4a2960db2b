// The installer image as the build leaves it: hardened like a distribution's
// programs, laid out without page padding, with the key block in place, and
// the build's image check that refuses an image with a key byte of 00.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "installer_fixture.h"
#include "payload/release_layout.h"

namespace {

using twtest::BinPath;
using twtest::ReadFile;
using twtest::RunProgram;
using twtest::RunResult;

RunResult Readelf(const std::vector<std::string>& options,
                  const std::string& image = BinPath("twinstall")) {
  std::vector<std::string> argv = {"readelf", "-W"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(image);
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

uint64_t Hex(const std::string& field) {
  return std::stoull(field, nullptr, 16);
}

TEST(InstallerImage, IsHardenedLikeADistributionProgram) {
  EXPECT_NE(Readelf({"-h"}).out.find("Type:                              DYN "), std::string::npos)
      << "not position-independent";

  const std::string segments = Readelf({"-l"}).out;
  const auto relro = ProgramHeader(segments, "GNU_RELRO");
  ASSERT_GE(relro.size(), 6u) << segments;
  // The loader protects whole pages only: the read-only-after-relocation
  // part must end on a page boundary, or its tail (the GOT) stays writable.
  const uint64_t relroEnd = Hex(relro[2]) + Hex(relro[5]);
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

  // Stack-clash protection: large frames probe each page as they grow
  // (or qword [rsp], 0).
  EXPECT_NE(ReadFile(BinPath("twinstall")).find(std::string("\x48\x83\x0c\x24\x00", 5)),
            std::string::npos)
      << "no stack probes";
}

// The file holds the segments back to back: no page of zero bytes in front
// of the data that is made read-only after relocation, nor behind it.
TEST(InstallerImage, SegmentsFollowEachOtherInTheFile) {
  const std::string segments = Readelf({"-l"}).out;
  std::istringstream lines(segments);
  uint64_t end = 0;
  int loads = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string type, offset, address, physical, fileSize;
    if (!(fields >> type >> offset >> address >> physical >> fileSize) || type != "LOAD") continue;
    if (loads++ > 0) {
      EXPECT_LT(Hex(offset) - end, 16u) << "padding in front of\n" << line;
    }
    end = Hex(offset) + Hex(fileSize);
  }
  EXPECT_GE(loads, 2) << segments;
  EXPECT_EQ(ReadFile(BinPath("twinstall")).size(), end);
}

// At run time the loader has made the whole read-only-after-relocation
// range read-only (it protects whole pages only, rounding down): no page of
// it, the global offset table included, is writable while the installer
// runs.
class RunningInstaller : public twtest::InstallerTest {};

TEST_F(RunningInstaller, RelocatedDataIsReadOnly) {
  const std::string path = start + "/TW152OS2.EXE";
  const auto relro = ProgramHeader(Readelf({"-l"}, path).out, "GNU_RELRO");
  ASSERT_GE(relro.size(), 6u);
  Launch();
  ASSERT_TRUE(session.WaitForText("Press any key to begin installation procedure"))
      << session.ScreenDump();

  // /proc/PID/maps lines: start-end perms offset device inode path. The
  // image's first mapping (file offset 0) is its load address.
  std::ifstream maps("/proc/" + std::to_string(session.Pid()) + "/maps");
  struct Mapping {
    uint64_t start, end;
    std::string perms, line;
  };
  std::vector<Mapping> mappings;
  uint64_t base = 0;
  bool found = false;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, file;
    fields >> range >> perms >> offset >> device >> inode >> file;
    const size_t dash = range.find('-');
    Mapping m{Hex(range.substr(0, dash)), Hex(range.substr(dash + 1)), perms, line};
    if (!found && file == path && Hex(offset) == 0) {
      base = m.start;
      found = true;
    }
    mappings.push_back(m);
  }
  ASSERT_TRUE(found) << "the installer's mappings not found";

  const uint64_t from = base + Hex(relro[2]), to = from + Hex(relro[5]);
  uint64_t covered = 0;
  for (const Mapping& m : mappings) {
    if (m.end <= from || m.start >= to) continue;
    EXPECT_EQ(m.perms[1], '-') << "writable: " << m.line;
    covered += std::min(m.end, to) - std::max(m.start, from);
  }
  EXPECT_EQ(covered, to - from);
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
