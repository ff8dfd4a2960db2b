// twpack and sample_release as a release engineer uses them: build an
// installer file, list it, verify it, unpack it, and get clear refusals for
// anything malformed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>

#include "harness/pty_session.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "payload/release_layout.h"

namespace {

namespace fs = std::filesystem;
using twtest::BinPath;
using twtest::FileExists;
using twtest::ReadFile;
using twtest::RunProgram;
using twtest::RunResult;
using twtest::WriteFile;

RunResult Twpack(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {BinPath("twpack")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram({.argv = argv});
}

std::string Names(const std::string& dir) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(dir))
    names += entry.path().filename().string() + " ";
  return names;
}

// A sample release and an installer packed from it with the real installer
// image, in the test's temporary directory.
class TwpackTest : public twtest::TempDirTest {
 protected:
  void SetUp() override {
    release = temp / "release";
    image = BinPath("twinstall");
    packed = temp / "TW152OS2.EXE";
    ASSERT_EQ(RunProgram({.argv = {BinPath("sample_release"), release}}).exitCode, 0);
  }

  void Pack() {
    RunResult r = Twpack({"pack", image, release, packed});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  std::string release, image, packed;
};

TEST_F(TwpackTest, PackedFileVerifiesListsAndUnpacksToTheRelease) {
  Pack();
  const std::string bytes = ReadFile(packed);
  const std::string imageBytes = ReadFile(image);
  uint64_t total = kFirstEntryOffset;
  for (int n = 1; n <= kEntryCount; ++n) total += fs::file_size(release + "/" + ReleaseFileName(n));
  ASSERT_EQ(bytes.size(), total);
  EXPECT_EQ(bytes.substr(0, imageBytes.size()), imageBytes);
  EXPECT_EQ(bytes.substr(imageBytes.size(), kHeaderOffset - imageBytes.size()),
            std::string(kHeaderOffset - imageBytes.size(), '\0'));
  EXPECT_EQ(twtest::FileMode(packed) & 0777, twtest::FileMode(image) & 0777);
  // Each entry is stored XORed with its key byte from the image.
  const std::string first = ReadFile(release + "/TW.EXE");
  const char key = imageBytes[EntryKeyPosition(1)];
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(bytes[kFirstEntryOffset + i], first[i] ^ key) << i;

  RunResult verify = Twpack({"verify", packed});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;

  RunResult list = Twpack({"list", packed});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("TotalSize " + std::to_string(total) + " (equals"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find(" 1  TW.EXE"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" 46403"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("19  TWHELP.IDX"), std::string::npos) << list.out;

  const std::string out = temp / "out";
  ASSERT_EQ(Twpack({"extract", packed, out}).exitCode, 0);
  for (int n = 1; n <= kEntryCount; ++n) {
    SCOPED_TRACE(ReleaseFileName(n));
    EXPECT_EQ(ReadFile(out + "/" + ReleaseFileName(n)),
              ReadFile(release + "/" + ReleaseFileName(n)));
  }
}

// Release files are found whatever the case of their names on disk.
TEST_F(TwpackTest, FindsReleaseFilesWithoutRegardToCase) {
  Pack();
  const std::string upper = ReadFile(packed);
  for (int n = 1; n <= kEntryCount; ++n) {
    std::string lower = ReleaseFileName(n);
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    fs::rename(release + "/" + ReleaseFileName(n), release + "/" + lower);
  }
  Pack();
  EXPECT_EQ(ReadFile(packed), upper);
}

// Each row spoils the image or the release directory in its own way.
using Spoil = std::function<void(const twtest::TempDir&, std::string& image, std::string& release)>;
struct PackRefusal {
  const char* what;
  Spoil spoil;
  const char* message;
};

const PackRefusal kPackRefusals[] = {
    {"image reaches the header",
     [](const twtest::TempDir& dir, std::string& image, std::string&) {
       image = dir / "big.img";
       WriteFile(image, std::string(46000, 'x'));
     },
     "46000"},
    {"image too small for the key bytes",
     [](const twtest::TempDir& dir, std::string& image, std::string&) {
       image = dir / "tiny.img";
       WriteFile(image, "tiny");
     },
     "key bytes"},
    {"release file missing",
     [](const twtest::TempDir&, std::string&, std::string& release) {
       fs::remove(release + "/TWHELP.TXT");
     },
     "TWHELP.TXT not found"},
    {"total reaches 2^31",
     [](const twtest::TempDir&, std::string&, std::string& release) {
       fs::resize_file(release + "/TW03.152", uint64_t{1} << 31);  // sparse
     },
     "2^31"},
    {"release file unreadable half way",  // the output was begun: its temporary goes too
     [](const twtest::TempDir&, std::string&, std::string& release) {
       fs::remove(release + "/TWHELP.IDX");
       fs::create_symlink("/proc/self/mem", release + "/TWHELP.IDX");  // reads fail with EIO
     },
     "read error"},
    {"release directory missing",
     [](const twtest::TempDir& dir, std::string&, std::string& release) {
       release = dir / "nowhere";
     },
     "not found"},
};

class TwpackRefusal : public TwpackTest, public ::testing::WithParamInterface<PackRefusal> {};

// A refusal says why and leaves neither the output nor a temporary file.
TEST_P(TwpackRefusal, SaysWhyAndLeavesNoOutput) {
  const PackRefusal& row = GetParam();
  SCOPED_TRACE(row.what);
  row.spoil(temp, image, release);
  RunResult r = Twpack({"pack", image, release, packed});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  EXPECT_EQ(Names(temp.path()).find("TW152OS2"), std::string::npos) << Names(temp.path());
}

INSTANTIATE_TEST_SUITE_P(Pack, TwpackRefusal, ::testing::ValuesIn(kPackRefusals));

// verify names the first rule a damaged file breaks.
TEST_F(TwpackTest, VerifyFlagsDamagedFiles) {
  Pack();
  const std::string good = ReadFile(packed);
  auto patch = [](std::string& f, int field, uint32_t value) {
    auto* start = reinterpret_cast<uint8_t*>(f.data());
    ScrambleHeader(start);
    WriteLE32(start + kHeaderOffset + field, value);
    ScrambleHeader(start);
  };
  struct Row {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* message;
  };
  const Row rows[] = {
      {"bytes appended", [](std::string& f) { f += std::string(100, '\0'); }, "TotalSize"},
      {"truncated", [](std::string& f) { f.resize(f.size() - 1); }, "TotalSize"},
      {"offset altered", [&](std::string& f) { patch(f, EntryOffsetField(5), 46403 + 1); },
       "entry 5"},
      {"first offset altered", [&](std::string& f) { patch(f, EntryOffsetField(1), 46404); },
       "entry 1"},
      {"size altered", [&](std::string& f) { patch(f, EntrySizeField(19), 1); }, "entry 19"},
      {"name altered", [](std::string& f) { f[kHeaderOffset + EntryNameField(3) + 1] ^= 1; },
       "entry 3 is named"},
      {"gap not zero", [](std::string& f) { f[kHeaderOffset - 1] = 1; }, "not zero"},
      {"too short", [](std::string& f) { f.resize(kFirstEntryOffset - 1); }, "shorter"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bad = good;
    row.damage(bad);
    ASSERT_TRUE(WriteFile(packed, bad));
    RunResult r = Twpack({"verify", packed});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    // extract refuses the same file and writes nothing.
    const std::string out = temp / "out";
    EXPECT_EQ(Twpack({"extract", packed, out}).exitCode, 1);
    EXPECT_FALSE(FileExists(out + "/TW.EXE"));
  }
}

// Whatever the input, the tool answers with an exit code, never a crash.
TEST_F(TwpackTest, GarbageInputsAreRefusedWithoutCrashing) {
  auto random = [](size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return s;
  };
  // Garbage whose TotalSize matches its length, so the entries are looked at.
  std::string plausible = random(100000, 5);
  {
    auto* start = reinterpret_cast<uint8_t*>(plausible.data());
    ScrambleHeader(start);
    WriteLE32(start + kHeaderOffset, 100000);
    ScrambleHeader(start);
  }
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"short", random(100, 1)},
      {"header only", random(kFirstEntryOffset, 2)},
      {"random", random(200000, 3)},
      {"plausible total", plausible},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    const std::string path = temp / what;
    ASSERT_TRUE(WriteFile(path, bytes));
    EXPECT_EQ(Twpack({"verify", path}).exitCode, 1);
    EXPECT_EQ(Twpack({"extract", path, temp / "out"}).exitCode, 1);
    const int list = Twpack({"list", path}).exitCode;
    EXPECT_TRUE(list == 0 || list == 1) << list;
  }
  EXPECT_FALSE(FileExists(temp / "out/TW.EXE"));
  EXPECT_EQ(Twpack({"verify", temp.path()}).exitCode, 1);  // a directory
  EXPECT_EQ(Twpack({"list", temp / "missing"}).exitCode, 1);
  RunResult usage = Twpack({"unpack"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

// The sample release is the same on every run and covers the chunk edges.
TEST(SampleRelease, IsDeterministicAndCoversTheChunkEdges) {
  twtest::TempDir temp;
  ASSERT_EQ(RunProgram({.argv = {BinPath("sample_release"), temp / "a"}}).exitCode, 0);
  ASSERT_EQ(RunProgram({.argv = {BinPath("sample_release"), temp / "b"}}).exitCode, 0);
  uint64_t total = 0;
  std::set<uint64_t> sizes;
  for (int n = 1; n <= kEntryCount; ++n) {
    const std::string a = ReadFile(temp / "a" + "/" + ReleaseFileName(n));
    EXPECT_EQ(a, ReadFile(temp / "b" + "/" + ReleaseFileName(n))) << ReleaseFileName(n);
    sizes.insert(a.size());
    total += a.size();
  }
  EXPECT_TRUE(sizes.count(0) && sizes.count(16384) && sizes.count(16385));
  EXPECT_LT(total, 1000000u);
}

}  // namespace
