// twpack and twsample as a release engineer uses them: build an
// installer file, list it, verify it, unpack it, and get clear refusals for
// anything malformed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "bad_inputs.h"
#include "harness/pty_session.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "harness/test_names.h"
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
    ASSERT_EQ(RunProgram({.argv = {BinPath("twsample"), release}}).exitCode, 0);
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
  // Every entry is listed with its key from the image's key block, never 00.
  const std::regex row(R"(^ *(\d+)  \S+ +\d+ +\d+  ([0-9A-F]{2}) )");
  std::istringstream lines(list.out);
  int listed = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    const int n = std::stoi(m[1]);
    ASSERT_EQ(n, ++listed) << list.out;
    EXPECT_NE(m[2], "00") << line;
    EXPECT_EQ(std::stoi(m[2], nullptr, 16), kKeyBlock.bytes[n - 1]) << line;
  }
  EXPECT_EQ(listed, kEntryCount) << list.out;
  EXPECT_NE(list.out.find("TotalSize " + std::to_string(total) + " (equals"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find(" 1  TW.EXE"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" 46403"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("19  TWHELP.IDX"), std::string::npos) << list.out;

  // Extracted as the installer writes the release: the bytes, the release
  // date and a new file's mode, so that verify-install passes on them. A
  // link planted under a release name is replaced, not written through.
  const std::string out = temp / "out";
  const std::string outside = temp / "outside.txt";
  ASSERT_TRUE(WriteFile(outside, "not part of the release"));
  fs::create_directory(out);
  fs::create_symlink(outside, out + "/TW.EXE");
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(Twpack({"extract", packed, out}).exitCode, 0);
  EXPECT_TRUE(ReadFile(outside) == "not part of the release") << "written through the link";
  for (int n = 1; n <= kEntryCount; ++n) {
    SCOPED_TRACE(ReleaseFileName(n));
    const std::string path = out + "/" + ReleaseFileName(n);
    EXPECT_EQ(ReadFile(path), ReadFile(release + "/" + ReleaseFileName(n)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(twtest::FileMtime(path), twtest::ReleaseTime());
    EXPECT_EQ(twtest::FileMode(path), static_cast<int>(0666 & ~mask));
  }
  RunResult installed = Twpack({"verify-install", packed, out});
  EXPECT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  EXPECT_EQ(installed.out, "");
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
    {"image with a key byte of 00",
     [](const twtest::TempDir& dir, std::string& image, std::string&) {
       std::string bytes = ReadFile(image);
       bytes[EntryKeyPosition(2)] = 0;
       image = dir / "zero-key.img";
       WriteFile(image, bytes);
     },
     "entry 2 (TWUTIL.EXE) has the key 00"},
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
     "TWHELP.IDX: Input/output error"},
    {"two spellings of a release file",
     [](const twtest::TempDir&, std::string&, std::string& release) {
       WriteFile(release + "/tw.exe", "another TW.EXE");
     },
     "release file TW.EXE is ambiguous in "},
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

INSTANTIATE_TEST_SUITE_P(Pack, TwpackRefusal, ::testing::ValuesIn(kPackRefusals),
                         [](const auto& info) { return twtest::CaseName(info.param.what); });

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
      {"entry key 00", [](std::string& f) { f[EntryKeyPosition(3)] = 0; },
       "entry 3 (TW01.152) has the key 00"},
      {"header key 00",  // the header byte stored in clear, so it still reads right
       [](std::string& f) {
         const int32_t key = kHeaderOffset + 7 - HeaderKeyDistance;
         f[kHeaderOffset + 7] = static_cast<char>(f[kHeaderOffset + 7] ^ f[key]);
         f[key] = 0;
       },
       "header byte 46007 has the key 00"},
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

// Whatever the input, list, verify and extract refuse it in one line that
// names the file, with exit code 1, and leave it as it was.
TEST_F(TwpackTest, BadInstallerFilesAreRefusedAndLeftAlone) {
  using twtest::RandomBytes;
  // Garbage whose TotalSize matches its length, so the entries are looked at.
  std::string plausible = RandomBytes(100000, 5);
  {
    auto* start = reinterpret_cast<uint8_t*>(plausible.data());
    ScrambleHeader(start);
    WriteLE32(start + kHeaderOffset, 100000);
    ScrambleHeader(start);
  }
  auto bytes = [](std::string contents) {
    return [contents](const std::string& p) { WriteFile(p, contents); };
  };
  const std::string notInstaller = "not a Tarnwick installer file";
  const std::pair<twtest::BadInput, std::string> rows[] = {
      {twtest::kMissing, "No such file or directory"},
      {twtest::kDirectory, "is a directory"},
      {twtest::kFifo, "not a regular file"},
      {twtest::kEmpty, notInstaller + " (empty)"},
      {{"short", bytes(RandomBytes(100, 1))}, notInstaller},
      {{"header only", bytes(RandomBytes(kFirstEntryOffset, 2))}, notInstaller},
      {{"random", bytes(RandomBytes(200000, 3))}, notInstaller},
      {{"plausible total", bytes(plausible)}, notInstaller},
      {{"a program, not an installer", bytes(ReadFile(BinPath("twpack")))}, notInstaller},
      {{"the bare installer image", bytes(ReadFile(image))}, notInstaller},
  };
  const std::string out = temp / "out";
  for (const auto& [input, message] : rows) {
    SCOPED_TRACE(input.what);
    const std::string path = temp / "input";
    input.make(path);
    const twtest::PathState before = twtest::StateOf(path);
    for (const char* command : {"list", "verify"}) {
      SCOPED_TRACE(command);
      RunResult r = Twpack({command, path});
      twtest::ExpectRefusal(r, "twpack", path, message);
      EXPECT_EQ(r.out, "");
    }
    twtest::ExpectRefusal(Twpack({"extract", path, out}), "twpack", path, message);
    EXPECT_FALSE(FileExists(out + "/TW.EXE"));
    EXPECT_EQ(twtest::StateOf(path), before);
    fs::remove_all(path);
  }
}

// pack names the operand that is wrong and touches none of them.
TEST_F(TwpackTest, PackRefusesOperandsOfTheWrongKind) {
  struct Row {
    twtest::BadInput input;
    int operand;  // 1 image, 2 release directory, 3 output
    const char* message;
  };
  const Row rows[] = {
      {twtest::kMissing, 1, "No such file or directory"},
      {twtest::kDirectory, 1, "is a directory"},
      {twtest::kFifo, 1, "not a regular file"},
      {twtest::kEmpty, 1, "the image is 0 bytes"},
      {twtest::kShortText, 2, "not a directory"},
      {twtest::kFifo, 2, "not a directory"},
      {twtest::kDirectory, 3, "is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.input.what) + " as operand " + std::to_string(row.operand));
    const std::string path = temp / "wrong";
    row.input.make(path);
    std::vector<std::string> args = {"pack", image, release, packed};
    args[row.operand] = path;
    const twtest::PathState before = twtest::StateOf(path);
    twtest::ExpectRefusal(Twpack(args), "twpack", path, row.message);
    EXPECT_EQ(twtest::StateOf(path), before);
    EXPECT_EQ(Names(temp.path()).find("TW152OS2"), std::string::npos) << Names(temp.path());
    if (row.operand == 3) {
      EXPECT_TRUE(fs::is_empty(path));
    }
    fs::remove_all(path);
  }
}

// verify-install against an installation as the installer leaves it: the 19
// files, each stamped with the release date. One line for each file that
// differs; exit 1 when any does.
struct InstallChange {
  const char* what;
  void (*change)(const std::string& dir, const std::string& release);
  std::string out;  // %s stands for the installation's directory
  int exitCode;
  std::string err = "";  // a refusal: found in the error output
};

void PrintTo(const InstallChange& c, std::ostream* os) {
  *os << c.what;
}

void Stamp(const std::string& path) {
  twtest::SetFileMtime(path, twtest::ReleaseTime());
}

const InstallChange kInstallChanges[] = {
    {"untouched", [](const std::string&, const std::string&) {}, "", 0},
    {"found in another case",
     [](const std::string& d, const std::string&) { fs::rename(d + "/TW.EXE", d + "/tw.exe"); }, "",
     0},
    {"missing file", [](const std::string& d, const std::string&) { fs::remove(d + "/TW01.152"); },
     "missing  %s/TW01.152\n", 1},
    {"one changed byte",
     [](const std::string& d, const std::string&) {
       std::string bytes = ReadFile(d + "/TWHELP.TXT");
       bytes[bytes.size() / 2] ^= 1;
       WriteFile(d + "/TWHELP.TXT", bytes);
       Stamp(d + "/TWHELP.TXT");
     },
     "..5..    %s/TWHELP.TXT\n", 1},
    {"changed date",
     [](const std::string& d, const std::string&) {
       twtest::SetFileMtime(d + "/TW.EXE", twtest::ReleaseTime() + 3600);
     },
     "....T    %s/TW.EXE\n", 1},
    {"truncated file",
     [](const std::string& d, const std::string&) {
       fs::resize_file(d + "/TWUTIL.EXE", fs::file_size(d + "/TWUTIL.EXE") - 1);
       Stamp(d + "/TWUTIL.EXE");
     },
     "S.5..    %s/TWUTIL.EXE\n", 1},
    {"directory in place of a file",
     [](const std::string& d, const std::string&) {
       fs::remove(d + "/TW02.152");
       fs::create_directory(d + "/TW02.152");
     },
     "?M?.?    %s/TW02.152 (a directory)\n", 1},
    {"link in place of a file, to the same bytes",
     [](const std::string& d, const std::string& release) {
       fs::remove(d + "/TW03.152");
       fs::create_symlink(release + "/TW03.152", d + "/TW03.152");
     },
     "?.?L?    %s/TW03.152 -> RELEASE/TW03.152\n", 1},
    {"two files differ",
     [](const std::string& d, const std::string&) {
       fs::remove(d + "/TW.EXE");
       twtest::SetFileMtime(d + "/TWHELP.IDX", 0);
     },
     "missing  %s/TW.EXE\n....T    %s/TWHELP.IDX\n", 1},
    // Trouble: nothing could be compared, exit code 2 as cmp gives it.
    {"DIR that is not a directory",
     [](const std::string& d, const std::string&) {
       fs::remove_all(d);
       WriteFile(d, "a file");
     },
     "", 2, ": not a directory"},
    {"DIR missing", [](const std::string& d, const std::string&) { fs::remove_all(d); }, "", 2,
     ": No such file or directory"},
};

class VerifyInstall : public TwpackTest, public ::testing::WithParamInterface<InstallChange> {};

TEST_P(VerifyInstall, OneLinePerDifferingFile) {
  const InstallChange& row = GetParam();
  Pack();
  const std::string dir = temp / "tw";
  ASSERT_EQ(Twpack({"extract", packed, dir}).exitCode, 0);  // with the release date
  row.change(dir, release);

  RunResult r = Twpack({"verify-install", packed, dir});
  std::string expected = std::regex_replace(row.out, std::regex("%s"), dir);
  expected = std::regex_replace(expected, std::regex("RELEASE"), release);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
  if (row.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    twtest::ExpectRefusal(r, "twpack", dir, row.err, row.exitCode);
  }
}

INSTANTIATE_TEST_SUITE_P(Twpack, VerifyInstall, ::testing::ValuesIn(kInstallChanges),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.what))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// An installer file that cannot be read or is not one is trouble, not a
// difference: exit code 2, and one line that names it.
TEST_F(TwpackTest, VerifyInstallWithoutAnInstallerIsTrouble) {
  Pack();
  const std::string dir = temp / "tw";
  ASSERT_EQ(Twpack({"extract", packed, dir}).exitCode, 0);
  const std::string good = ReadFile(packed);
  const std::pair<twtest::BadInput, const char*> rows[] = {
      {twtest::kMissing, "No such file or directory"},
      {twtest::kRandom, "not a Tarnwick installer file"},
      {{"cut short", [&](const std::string& p) { WriteFile(p, good.substr(0, good.size() - 1)); }},
       "TotalSize"},
  };
  for (const auto& [input, message] : rows) {
    SCOPED_TRACE(input.what);
    fs::remove(packed);
    input.make(packed);
    RunResult r = Twpack({"verify-install", packed, dir});
    twtest::ExpectRefusal(r, "twpack", packed, message, 2);
    EXPECT_EQ(r.out, "");
  }
}

// An installed file the user may not read is untested, and so not shown to
// match: "..?.." and exit code 1. Root reads it whatever its mode, so the
// check runs as an ordinary user.
TEST_F(TwpackTest, VerifyInstallShowsAnUnreadableFileAsUntested) {
  const twtest::OrdinaryUser user(temp);
  if (!user.skipReason().empty()) GTEST_SKIP() << user.skipReason();
  Pack();
  const std::string dir = temp / "tw";
  ASSERT_EQ(Twpack({"extract", packed, dir}).exitCode, 0);
  ASSERT_EQ(chmod((dir + "/TW04.152").c_str(), 0), 0);
  RunResult r = user.Run("twpack", {"verify-install", packed, dir});
  EXPECT_EQ(r.out, "..?..    " + dir + "/TW04.152\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 1);
}

// extract stops at the first file it cannot write, names it with the
// system's reason and exits with 1; what it wrote before stays whole.
TEST_F(TwpackTest, ExtractRefusesWhatItCannotWrite) {
  Pack();
  const std::string out = temp / "out";
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string path, dir, message;
  } rows[] = {
      {"a release name is a directory", [&] { fs::create_directories(out + "/TW05.152/inside"); },
       out + "/TW05.152", out, "Is a directory"},
      {"DIR is a file", [&] { WriteFile(out, "a file"); }, out, out, "not a directory"},
      {"DIR's parent is a file", [&] { WriteFile(out, "a file"); }, out + "/x", out + "/x",
       "cannot create " + out + "/x: Not a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(out);
    row.spoil();
    twtest::ExpectRefusal(Twpack({"extract", packed, row.dir}), "twpack", row.path, row.message);
  }
  // The first row's files before TW05.152 were written whole; none after.
  fs::remove_all(out);
  fs::create_directories(out + "/TW05.152/inside");
  ASSERT_EQ(Twpack({"extract", packed, out}).exitCode, 1);
  for (int n = 1; n <= kEntryCount; ++n) {
    SCOPED_TRACE(ReleaseFileName(n));
    const std::string path = out + "/" + ReleaseFileName(n);
    if (n < 7) {
      EXPECT_EQ(ReadFile(path), ReadFile(release + "/" + ReleaseFileName(n)));
    } else if (n > 7) {
      EXPECT_FALSE(fs::exists(path));
    }
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.insert(entry.path().filename());
  const std::set<std::string> written = {"TW.EXE",   "TWUTIL.EXE", "TW01.152", "TW02.152",
                                         "TW03.152", "TW04.152",   "TW05.152"};
  EXPECT_EQ(names, written) << "no temporary left behind";
}

// The sample release is the same on every run and covers the chunk edges.
TEST(Twsample, IsDeterministicAndCoversTheChunkEdges) {
  twtest::TempDir temp;
  ASSERT_EQ(RunProgram({.argv = {BinPath("twsample"), temp / "a"}}).exitCode, 0);
  ASSERT_EQ(RunProgram({.argv = {BinPath("twsample"), temp / "b"}}).exitCode, 0);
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
