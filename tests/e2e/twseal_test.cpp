// twseal on real ZIP archives made by `zip`: sealing keeps the archive a
// valid ZIP, check agrees with the installer's rules, refusals touch nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bad_inputs.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "integrity/archive_trailer.h"
#include "integrity/lanes.h"

namespace twtest {
namespace {

int CountOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

class TwsealTest : public TempDirTest {
 protected:
  // A ZIP of a small text and `binSize` random bytes stored uncompressed, so
  // that it spans several 16384-byte chunks. An optional existing comment.
  std::string MakeZip(size_t binSize = 50000, const std::string& comment = "") {
    EXPECT_TRUE(WriteFile(temp / "readme.txt", "Tarnwick release\r\n"));
    EXPECT_TRUE(WriteFile(temp / "data.bin", RandomBytes(binSize, 7)));
    RunResult r =
        RunProgram({.argv = {"zip", "-q", "-X", "-0", "rel.zip", "readme.txt", "data.bin"},
                    .workDir = temp.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (!comment.empty()) {
      RunResult z = RunProgram(
          {.argv = {"zip", "-q", "-z", "rel.zip"}, .workDir = temp.path(), .input = comment});
      EXPECT_EQ(z.exitCode, 0) << z.err;
    }
    return temp / "rel.zip";
  }

  RunResult Twseal(const std::string& command, const std::string& path) {
    return RunProgram({.argv = {BinPath("twseal"), command, path}});
  }

  static bool UnzipTestPasses(const std::string& path) {
    return RunProgram({.argv = {"unzip", "-tq", path}}).exitCode == 0;
  }
};

// The lanes by their one-lane definition, independent of the code twseal
// shares with the installer.
std::vector<uint16_t> DefinitionLanes(const std::string& bytes, size_t length) {
  std::vector<uint16_t> lanes;
  for (const LaneConstants& c : kLanes) {
    uint16_t v = c.initial;
    for (size_t at = 0; at < length; at += kLaneChunkSize) {
      int n = static_cast<int>(std::min<size_t>(kLaneChunkSize, length - at));
      v = UpdateLane(v, c.skip, c.mask, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
    }
    lanes.push_back(v);
  }
  return lanes;
}

TEST_F(TwsealTest, SealedArchiveChecksAndStaysAValidZip) {
  std::string zip = MakeZip();
  size_t before = ReadFile(zip).size();
  RunResult seal = Twseal("seal", zip);
  ASSERT_EQ(seal.exitCode, 0) << seal.err;

  std::string sealed = ReadFile(zip);
  ASSERT_EQ(sealed.size(), before + 70);
  // The trailer the installer reads at size - 70 is the whole comment.
  std::string trailer = sealed.substr(sealed.size() - 70, kTrailerSize);
  size_t commentAt = sealed.size() - 70;
  EXPECT_EQ(sealed.substr(commentAt - 2, 2), std::string("\x46\x00", 2));  // length 70
  char stored[6];
  std::snprintf(stored, sizeof stored, "%05zX", commentAt);
  EXPECT_EQ(trailer.substr(5, 5), stored);
  std::vector<uint16_t> lanes = DefinitionLanes(sealed, commentAt - 2);
  for (int k = 0; k < kLaneCount; ++k) {
    EXPECT_EQ(TrailerLaneValue(trailer.c_str(), k), lanes[k]) << "lane " << k + 1;
  }

  RunResult check = Twseal("check", zip);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(CountOf(check.out, " ok"), 4) << check.out;
  EXPECT_TRUE(UnzipTestPasses(zip));
}

TEST_F(TwsealTest, ChangedByteFailsCheck) {
  std::string zip = MakeZip();
  ASSERT_EQ(Twseal("seal", zip).exitCode, 0);
  const std::string good = ReadFile(zip);
  // Lane 1 skips 1-based position 256 of every chunk: only lanes 2-4 see it.
  int lane1Skip = kLanes[0].skip == 0 ? 256 : kLanes[0].skip;
  struct Row {
    const char* what;
    size_t offset;
    int lanesDifferent;
  } rows[] = {
      {"first byte", 0, 4},
      {"data in the third chunk", 2 * kLaneChunkSize + 99, 4},
      {"byte only lane 1 skips", kLaneChunkSize + static_cast<size_t>(lane1Skip) - 1, 3},
      {"stored length, first digit", good.size() - 70 + 5, 4},  // leaves the window
  };
  for (const Row& r : rows) {
    std::string bad = good;
    bad[r.offset] ^= 0x01;
    ASSERT_TRUE(WriteFile(zip, bad));
    RunResult check = Twseal("check", zip);
    EXPECT_EQ(check.exitCode, 1) << r.what << "\n" << check.out;
    EXPECT_EQ(CountOf(check.out, "DIFFERENT"), r.lanesDifferent) << r.what << "\n" << check.out;
  }
}

TEST_F(TwsealTest, ResealingReplacesAnyComment) {
  struct Row {
    const char* what;
    std::string comment;
  } rows[] = {{"no comment", ""},
              {"short comment", "made by hand"},
              {"long comment", std::string(300, 'c')}};
  for (const Row& r : rows) {
    std::string zip = MakeZip(20000, r.comment);
    ASSERT_EQ(Twseal("seal", zip).exitCode, 0) << r.what;
    std::string once = ReadFile(zip);
    ASSERT_EQ(Twseal("seal", zip).exitCode, 0) << r.what;
    EXPECT_EQ(ReadFile(zip), once) << r.what << ": sealing twice must change nothing";
    EXPECT_EQ(once.find("made by hand"), std::string::npos) << r.what;
    EXPECT_EQ(Twseal("check", zip).exitCode, 0) << r.what;
    EXPECT_TRUE(UnzipTestPasses(zip)) << r.what;
    std::filesystem::remove(zip);
  }
}

// A seal stores its comment's offset in five hex digits: a comment that
// starts at FFFFFh is sealed and checks, one a byte further is refused.
TEST_F(TwsealTest, CommentAtTheLastOffsetASealCanStore) {
  // An end record alone makes an archive to twseal: bytes in front of it,
  // then the record with no comment, so the comment starts at the file's end.
  const std::string endRecord = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const struct {
    size_t commentAt;
    int exitCode;
  } rows[] = {{0xFFFFF, 0}, {0x100000, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.commentAt);
    const std::string zip = temp / "edge.zip";
    const std::string bytes = RandomBytes(row.commentAt - endRecord.size(), 9) + endRecord;
    ASSERT_TRUE(WriteFile(zip, bytes));
    RunResult seal = Twseal("seal", zip);
    EXPECT_EQ(seal.exitCode, row.exitCode) << seal.err;
    if (row.exitCode == 0) {
      EXPECT_NE(seal.out.find("length FFFFF,"), std::string::npos) << seal.out;
      EXPECT_EQ(ReadFile(zip).size(), row.commentAt + 70);
      EXPECT_EQ(Twseal("check", zip).exitCode, 0);
    } else {
      ExpectRefusal(seal, "twseal", zip, "its comment would start at offset 100000, beyond FFFFFh");
      EXPECT_EQ(ReadFile(zip), bytes);
    }
  }
}

// Sealing through a symbolic link seals the file the link names; the link
// stays a link, and nothing else appears beside it.
TEST_F(TwsealTest, SealingALinkSealsItsTarget) {
  const std::string zip = MakeZip();
  const std::string dir = temp / "links";
  std::filesystem::create_directory(dir);
  const std::string link = dir + "/rel.zip";
  std::filesystem::create_symlink(zip, link);
  ASSERT_EQ(Twseal("seal", link).exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), zip);
  EXPECT_EQ(Twseal("check", zip).exitCode, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Whether strace can trace a child here: a container may refuse ptrace.
bool StraceWorks() {
  return RunProgram({.argv = {"strace", "-f", "-qq", "-o", "/dev/null", "true"}}).exitCode == 0;
}

// `twseal seal path` under strace with the given options. The leak checker
// of a sanitizer build cannot run under a tracer.
RunResult SealTraced(const std::vector<std::string>& options, const std::string& path) {
  std::vector<std::string> argv = {"strace", "-f", "-qq"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {BinPath("twseal"), "seal", path});
  return RunProgram({.argv = argv, .setEnv = {{"ASAN_OPTIONS", "detect_leaks=0"}}});
}

// Whether dir takes files without a name (O_TMPFILE); some filesystems
// do not.
bool UnnamedFilesWork(const std::string& dir) {
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

bool IsRename(const std::string& call) {
  return call.rfind("rename", 0) == 0;
}

// Killed at each call that changes a file (before the call takes effect),
// or with that call failing, sealing leaves under the archive's name the old
// archive or the sealed one, byte for byte and with its mode. A failure
// leaves no temporary behind; only a successful seal says so. A kill leaves
// one only between the sealed archive's getting a name and its rename, where
// the filesystem takes files without a name.
TEST_F(TwsealTest, InterruptedSealLeavesTheOldArchiveOrTheSealedOne) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace a program here (ptrace refused)";
  const char* const calls[] = {"openat",   "write",     "pwrite64", "ftruncate", "fchown",
                               "fchmod",   "fsync",     "close",    "linkat",    "rename",
                               "renameat", "renameat2", "unlink"};
  const std::string dir = temp / "a";
  std::filesystem::create_directory(dir);
  const bool unnamed = UnnamedFilesWork(dir);
  if (!unnamed)
    std::printf("no files without a name in %s: a kill may leave a temporary\n", dir.c_str());
  const std::string zip = dir + "/rel.zip";
  // A comment longer than the seal: the sealed archive is shorter.
  for (const std::string& comment : {std::string(), std::string(300, 'c')}) {
    SCOPED_TRACE(comment.empty() ? "without a comment" : "with a long comment");
    const std::string old = ReadFile(MakeZip(40000, comment));
    const std::string sealedCopy = temp / "sealed.zip";
    ASSERT_TRUE(WriteFile(sealedCopy, old));
    ASSERT_EQ(Twseal("seal", sealedCopy).exitCode, 0);
    const std::string sealed = ReadFile(sealedCopy);
    int points = 0;
    std::vector<std::string> leftBehind;  // the kill points that left a temporary
    for (const char* call : calls) {
      // How often the call comes in a seal that runs through.
      ASSERT_TRUE(WriteFile(sealedCopy, old));
      const std::string log = temp / "calls.log";
      ASSERT_EQ(SealTraced({"-o", log, "-e", std::string("trace=") + call}, sealedCopy).exitCode,
                0);
      const int count = static_cast<int>(CountOf(ReadFile(log), std::string(call) + "("));
      for (int when = 1; when <= count; ++when) {
        for (const char* fault : {"signal=KILL", "error=EIO"}) {
          const std::string inject =
              std::string("inject=") + call + ":" + fault + ":when=" + std::to_string(when);
          SCOPED_TRACE(inject);
          ++points;
          std::filesystem::remove_all(dir);
          std::filesystem::create_directory(dir);
          ASSERT_TRUE(WriteFile(zip, old));
          std::filesystem::permissions(zip, std::filesystem::perms(0640));
          const RunResult r = SealTraced({"-o", "/dev/null", "-e", inject}, zip);
          const std::string now = ReadFile(zip);
          EXPECT_TRUE(now == old || now == sealed) << "neither the old nor the sealed archive";
          EXPECT_EQ(FileMode(zip), 0640);
          if (r.exitCode == 0) {
            EXPECT_EQ(now, sealed);
          }
          int files = 0;
          for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.path() != zip;
          if (fault[0] == 'e') {
            EXPECT_NE(r.exitCode, 128 + SIGKILL);
            EXPECT_EQ(files, 0) << "a temporary left behind";
          } else if (files > 0) {
            EXPECT_EQ(files, 1) << "more than one temporary left behind";
            leftBehind.push_back(std::string(call) + " #" + std::to_string(when));
          }
        }
      }
    }
    EXPECT_GE(points, 2 * 6) << "the seal's own calls were seen";
    std::string where;
    for (const std::string& point : leftBehind) where += " " + point;
    std::printf("killed at %d points, a temporary left at %zu:%s\n", points / 2, leftBehind.size(),
                where.c_str());
    if (unnamed) {
      EXPECT_LE(leftBehind.size(), 1u) << "temporaries left by kills at" << where;
      for (const std::string& point : leftBehind) EXPECT_TRUE(IsRename(point)) << point;
    }
  }
}

// Each refusal is one line naming the archive, exit code 1, and the file is
// left as it was; where both commands refuse a file they say the same.
// nullptr: that command accepts the file.
TEST_F(TwsealTest, RefusesAndLeavesFileUnchanged) {
  auto bytes = [](std::string contents) {
    return [contents](const std::string& p) { WriteFile(p, contents); };
  };
  const std::string notZip = RandomBytes(3000, 3) + "PK\x05\x06 truncated";
  const std::string big = ReadFile(MakeZip(1100 * 1024));  // the comment would start past FFFFFh
  const std::string unsealed = ReadFile(MakeZip(20000));
  const std::string huge(3 << 20, 'z');  // refused before it is read
  struct Row {
    BadInput input;
    const char* sealMessage;
    const char* checkMessage;
  } rows[] = {
      {kMissing, "No such file or directory", "No such file or directory"},
      {kDirectory, "is a directory", "is a directory"},
      {kFifo, "not a regular file", "not a regular file"},
      {kEmpty, "not a ZIP archive", "not a ZIP archive"},
      {kShortText, "not a ZIP archive", "not a ZIP archive"},
      {kRandom, "not a ZIP archive", "not a ZIP archive"},
      {{"a truncated end record", bytes(notZip)}, "not a ZIP archive", "not a ZIP archive"},
      {{"too large", bytes(big)}, "too large for a Tarnwick seal", "too large for a Tarnwick seal"},
      {{"far too large", bytes(huge)},
       "too large for a Tarnwick seal",
       "too large for a Tarnwick seal"},
      {{"never sealed", bytes(unsealed)}, nullptr, "no Tarnwick seal"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.what);
    const std::string path = temp / "input.zip";
    row.input.make(path);
    const PathState before = StateOf(path);
    std::vector<std::string> refusals;
    for (const auto& [command, message] :
         {std::pair{"seal", row.sealMessage}, std::pair{"check", row.checkMessage}}) {
      if (message == nullptr) continue;
      SCOPED_TRACE(command);
      RunResult r = Twseal(command, path);
      ExpectRefusal(r, "twseal", path, message);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(StateOf(path), before);
      refusals.push_back(r.err);
    }
    if (refusals.size() == 2) {
      EXPECT_EQ(refusals[0], refusals[1]);
    }
    std::filesystem::remove_all(path);
  }
}

}  // namespace
}  // namespace twtest
