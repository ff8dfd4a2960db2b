// Old-file housekeeping and the disk-space rule, on real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "driver/housekeeping.h"
#include "harness/temp_files.h"
#include "run/disk_space.h"
#include "run/run_state.h"
#include "run/state_file.h"

namespace fs = std::filesystem;

namespace {

// Make and Slurp use names relative to the working directory, while Exists looks under dir_. They
// mean the same files only because SetUp enters the temporary directory before each test.
class InTempDir : public twtest::TempDirTest {
 protected:
  void SetUp() override {
    EnterTemp();
    dir_ = temp.path();
  }
  void Make(const std::string& name, size_t size = 10, mode_t mode = 0644) {
    // The temporary stream closes at the end of this statement, so the content is written before
    // chmod can make the file read-only.
    std::ofstream(name, std::ios::binary) << std::string(size, 'x');
    chmod(name.c_str(), mode);
  }
  bool Exists(const std::string& name) { return fs::exists(dir_ / name); }
  std::string Slurp(const std::string& name) { return twtest::ReadFile(name); }

  fs::path dir_;
};

using Housekeeping = InTempDir;

// A drive letter without a backslash counts as no directory, so "C:TW01*.1*" gives an empty
// string. Doubled backslashes are kept as they stand.
TEST(DirectoryPart, KeepsEverythingUpToTheLastBackslash) {
  struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"C:\\TW\\TW01*.1*", "C:\\TW\\"}, {"TW01*.1*", ""}, {"C:TW01*.1*", ""},
      {"\\A\\\\B", "\\A\\\\"},          {"\\", "\\"},     {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(DirectoryPart(c.path).c_str()), c.dir) << c.path;
}

// The overlay names vary in case, suffix and extension, such as tw01.151 and TW03X.1B, to show
// that matching goes by pattern. Numbers 00 to 05 are removed, and TW06.151 marks the upper limit.
TEST_F(Housekeeping, UpgradeRemovesListedProgramsAndOverlaysOnly) {
  for (const char* name :
       {"TW.EXE", "TWMAILER.EXE", "TWMAILER.OVR", "TWEDIT.EXE", "TWEDIT.OVR", "TWUTIL.EXE",
        "TW00.151", "tw01.151", "TW02.140", "TW03X.1B", "TW04.151", "TW05.199"})
    Make(name);
  Make("TW06.151");      // not an overlay pattern
  Make("TW01.151.BAK");  // the extension is "BAK"
  Make("TWNL.AUT");
  Make("TW03.152", 10, 0444);  // read-only overlay: deleted all the same
  Make(".TW04.151");           // hidden: never found

  EXPECT_TRUE(RemoveOldProgramFiles());

  for (const char* gone :
       {"TW.EXE", "TWMAILER.EXE", "TWMAILER.OVR", "TWEDIT.EXE", "TWEDIT.OVR", "TWUTIL.EXE",
        "TW00.151", "tw01.151", "TW02.140", "TW03X.1B", "TW04.151", "TW05.199", "TW03.152"})
    EXPECT_FALSE(Exists(gone)) << gone;
  for (const char* kept : {"TW06.151", "TW01.151.BAK", "TWNL.AUT", ".TW04.151"})
    EXPECT_TRUE(Exists(kept)) << kept;
}

// A read-only program file stays, unlike the read-only overlay TW03.152 in the test above, which
// is deleted.
TEST_F(Housekeeping, ReadOnlyProgramFileSurvivesPlainDeletion) {
  Make("TW.EXE", 10, 0444);
  EXPECT_TRUE(RemoveOldProgramFiles()) << "the refusal of a plain delete is no failure";
  EXPECT_TRUE(Exists("TW.EXE"));
  // None of these overlays exists here, so the answer comes from the name alone. RemovalClears
  // must deny program names such as TW.EXE, because a read-only one can outlast the removal.
  for (const char* name : {"TW03.152", "tw01.152", "TW00.1"}) EXPECT_TRUE(RemovalClears(name));
  for (const char* name : {"TW.EXE", "TWUTIL.EXE", "TW06.152", "TWHELP.TXT"})
    EXPECT_FALSE(RemovalClears(name)) << name;
}

// The sizes tell the files apart: three bytes mark the nodelist that was moved, five the one made
// afterwards. A second move would leave five bytes under TWNL.AUT.
TEST_F(Housekeeping, NodelistRule) {
  // Only the old name: it moves to the new one.
  Make("NODELIST.AUT", 3);
  EXPECT_TRUE(HandleOldNodelist());
  EXPECT_FALSE(Exists("NODELIST.AUT"));
  EXPECT_EQ(Slurp("TWNL.AUT"), "xxx");

  // Both: nothing moves, nothing is lost.
  Make("NODELIST.AUT", 5);
  EXPECT_TRUE(HandleOldNodelist());
  EXPECT_EQ(Slurp("NODELIST.AUT"), "xxxxx");
  EXPECT_EQ(Slurp("TWNL.AUT"), "xxx");
}

TEST_F(Housekeeping, ObsoleteFilesGoAndOthersStay) {
  for (const char* name :
       {"TW152OS2.EXE", "DATABASE.DAT", "DATABASE.IX", "TWNODEL.DAT", "TWNODEL.IX", "TWQUEUE.DAT",
        "TWQUEUE.IX", "ORDER-TW.USA", "ORDER-TW.EUR", "ORDER-TW.AUS", "TW.EXE", "TW152OS2.ZIP"})
    Make(name);
  EXPECT_TRUE(DeleteObsoleteFiles());
  EXPECT_TRUE(Exists("TW.EXE"));
  EXPECT_TRUE(Exists("TW152OS2.ZIP"));
  // Twelve files were made and two are known to remain, so a count of two proves that the other
  // ten are gone without naming them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

TEST_F(Housekeeping, ReplacedSizesCountTheFirstMatchOfEachPattern) {
  Make("TW.EXE", 1000);
  Make("TWEDIT.OVR", 20);
  Make("TW01A.152", 300);  // first of two matches in name order
  Make("TW01B.152", 4000);
  Make("TWUTIL.EXE", 50000);  // deleted on upgrade, never counted
  Make(".TW03.152", 7);       // hidden
  SumReplacedSizes();
  // The sum is 1320. TW01B.152 matches the same pattern as TW01A.152 but comes later in name
  // order, so its 4000 bytes are left out.
  EXPECT_EQ(ReplacedTotal, 1000 + 20 + 300);
}

TEST_F(Housekeeping, ReplacedSizesStopAtTheLargestCount) {
  // Two sparse old files of 2 GiB each.
  for (const char* name : {"TW.EXE", "TWMAILER.EXE"}) {
    Make(name, 0);
    // Extending an empty file leaves a hole, so the test needs almost no disk space. Each size is
    // 2147483648, one more than INT32_MAX, and the two together would wrap to 0 in 32 bits. The
    // 64-bit constant keeps the shift itself from overflowing.
    ASSERT_EQ(truncate(name, int64_t{1} << 31), 0);
  }
  SumReplacedSizes();
  EXPECT_EQ(ReplacedTotal, INT32_MAX);
}

// The shortfall is the difference of two kilobyte counts, each rounded down, not the byte
// difference rounded. 2093600 and 2093674 both give 2044, so 74 missing bytes show as 0; 2093032
// gives 2043, so 642 missing bytes show as 1. A shortfall of 0 therefore does not mean that the
// space suffices.
TEST(DiskSpace, Arithmetic) {
  struct {
    int64_t available, required;
    bool suffices;
    int64_t kilobytes;
  } cases[] = {
      {1000000, 2028138 + kDiskReserve, false, 1068},
      {2093600, 2093674, false, 0},  // same kilobyte count, still too little
      {2093032, 2093674, false, 1},  // 642 bytes short, across a kilobyte boundary
      {2093674, 2093674, true, 0},
      {2093675, 2093674, true, 0},
      // A clamped 2 GiB free space plus old files must not wrap around.
      {int64_t{0x7FFFFFFF} + 0x7FFFFFFF, 2093674, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiskSpaceSuffices(c.available, c.required), c.suffices) << c.available;
    // The shortfall is asked for only when space is lacking; the zeros in the sufficient rows are
    // not compared.
    if (!c.suffices) {
      EXPECT_EQ(ShortfallKilobytes(c.available, c.required), c.kilobytes);
    }
  }
}

using StateFile = InTempDir;

TEST_F(StateFile, RoundTripWritesTwoCrLfLines) {
  ReleaseDir = "/TMP/REL";
  InstallDir = "/TMP/TW";
  SaveInstallState();
  EXPECT_EQ(Slurp("TARNWIK.INS"), "/TMP/REL\r\n/TMP/TW\r\n");
  // Both values are overwritten so that the checks below can pass only if loading brings them back
  // from the file.
  ReleaseDir = "x";
  InstallDir = "y";
  LoadInstallState();
  EXPECT_EQ(std::string(ReleaseDir.c_str()), "/TMP/REL");
  EXPECT_EQ(std::string(InstallDir.c_str()), "/TMP/TW");
}

// An empty file leaves "start" in place, while an empty first line replaces it with an empty
// string. In the last row the 45 characters past the limit are dropped, not taken as the next
// line, so the second value is still "B".
TEST_F(StateFile, ReadingKeepsDefaultsForMissingLines) {
  struct {
    std::string content;
    std::string release, install;
  } cases[] = {
      {"", "start", ""},                                              // empty file: nothing read
      {"ONE\r\n", "ONE", ""},                                         // one line
      {"\r\nTWO\r\n", "", "TWO"},                                     // empty first line
      {"A\nB\n", "A", "B"},                                           // edited on Linux
      {"A\rB", "A", "B"},                                             // lone CR, no final line end
      {std::string(300, 'L') + "\r\nB", std::string(255, 'L'), "B"},  // cut at 255
  };
  for (const auto& c : cases) {
    std::ofstream("TARNWIK.INS", std::ios::binary) << c.content;
    // The directories are globals that keep the previous row's result, so they are set again
    // before each load.
    ReleaseDir = "start";
    InstallDir = "";
    LoadInstallState();
    EXPECT_EQ(std::string(ReleaseDir.c_str()), c.release) << c.content.substr(0, 20);
    EXPECT_EQ(std::string(InstallDir.c_str()), c.install) << c.content.substr(0, 20);
  }
}

TEST_F(StateFile, MissingFileLeavesDefaultsAndUnwritableIsSkipped) {
  ReleaseDir = "start";
  InstallDir = "";
  LoadInstallState();
  EXPECT_EQ(std::string(ReleaseDir.c_str()), "start");
  Make("TARNWIK.INS", 4, 0444);  // read-only: the write is skipped silently
  SaveInstallState();
  // The four original bytes show that the file was neither truncated nor rewritten.
  EXPECT_EQ(Slurp("TARNWIK.INS"), "xxxx");
}

}  // namespace
