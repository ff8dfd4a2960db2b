// Find first / find next and the DOS 8.3 wildcard rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "harness/temp_files.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

// A name splits at its last dot and the two parts are matched apart, ignoring case. "TW01.152.bak"
// becomes "TW01.152" and "bak", so "1*" fails on the extension, while "a.b.txt" has the extension
// "txt" and passes "*.TXT".
TEST(MatchesWildcard, FollowsDosNameAndExtensionRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"TW01*.1*", "tw01.152", true},
      {"TW01*.1*", "TW01XYZ.1", true},
      {"TW01*.1*", "TW01.152.bak", false},  // the extension is "bak"
      {"TW01*.1*", "TW01", false},
      {"TW01*.1*", "TW02.152", false},
      {"*.AUT", "tarnwik.aut", true},
      {"*.AUT", "NODELIST.AUTX", false},
      {"*.AUT", "AUT", false},
      {"TW?.EXE", "TW1.EXE", true},
      {"TW?.EXE", "TW.EXE", true},  // '?' also takes the end of its part
      {"TW?.EXE", "TW12.EXE", false},
      {"TW.E?E", "tw.exe", true},
      {"TW.EXE", "TW.EX", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},  // no dot: the extension must be empty
      {"*", "A.B", false},
      {"README", "readme", true},
      {"README", "README.TXT", false},
      {"*.", "README", true},
      {"twinstall", "twinstall", true},
      {"*.TXT", "a.b.txt", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

// Each test builds its files in a fresh current directory, so relative patterns see only what that
// test made.
class SearchTest : public TempCwdTest {
 protected:
  // Every name the search yields for pattern, in order.
  std::vector<std::string> FindAll(const std::string& pattern) {
    std::vector<std::string> names;
    SearchRec rec;
    FindFirst(pattern.c_str(), kFileArchive, rec);
    // DosError, set anew by each search call, ends the loop. The cap of 100 names stops a search
    // that would never report its end.
    while (DosError == 0 && names.size() < 100) {
      names.push_back(rec.name);
      FindNext(rec);
    }
    return names;
  }
};

// A link counts as what it leads to: "link.txt" reaches an ordinary file and is found, while links
// to a directory or to nothing are skipped. The read-only file is found although only kFileArchive
// is asked for.
TEST_F(SearchTest, FindsOrdinaryFilesOnly) {
  Put("plain.txt", "p");
  Put("readonly.txt", "r", 0444);
  Put(".hidden.txt", "h");
  fs::create_directory("dir.txt");
  ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
  fs::create_symlink("plain.txt", "link.txt");
  fs::create_symlink("missing", "dangling.txt");
  fs::create_symlink("dir.txt", "dirlink.txt");
  EXPECT_EQ(FindAll("*.TXT"), (std::vector<std::string>{"link.txt", "plain.txt", "readonly.txt"}));
}

// Folding to upper case, not lower, puts "_x.dat" last: '_' is 0x5F, above 'C' (0x43) but below
// 'c' (0x63). The files are created out of order so that creation order cannot pass for sorting.
TEST_F(SearchTest, ReturnsNamesInUpperCasedByteOrder) {
  for (const char* name : {"b.dat", "a.dat", "C.DAT", "A.dat", "_x.dat", "1.dat"}) Put(name, "");
  // '1' < 'A' < '_' in bytes; "A.dat" and "a.dat" fold alike, raw bytes decide.
  EXPECT_EQ(FindAll("*.DAT"),
            (std::vector<std::string>{"1.dat", "A.dat", "a.dat", "b.dat", "C.DAT", "_x.dat"}));
}

TEST_F(SearchTest, RecordHoldsSizeTimeAndAttributes) {
  Put("TW.EXE", std::string(1234, 'x'));
  Put("ro.exe", "", 0444);
  const time_t release = static_cast<time_t>(twtest::ReleaseTime());
  // The first entry is the access time, the second the modification time. They are set after Put,
  // since writing the file would stamp it with the present time.
  struct timespec times[2] = {{release, 0}, {release, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "TW.EXE", times, 0), 0);

  SearchRec rec;
  FindFirst("tw.exe", kFileArchive, rec);
  ASSERT_EQ(DosError, 0);
  EXPECT_STREQ(rec.name, "TW.EXE");
  EXPECT_EQ(rec.size, 1234);
  EXPECT_EQ(rec.time, 0x1A618800u);
  EXPECT_EQ(rec.attr, kFileArchive);

  FindFirst("RO.EXE", kFileArchive | kFileReadOnly, rec);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(rec.attr, kFileArchive | kFileReadOnly);
}

// The record's size stops at the largest signed 32-bit value: 3 << 30 is 3221225472 and is
// reported as 2147483647. The LL suffix keeps the shift itself from overflowing an int.
TEST_F(SearchTest, ClampsSizeAboveTwoGigabytes) {
  int fd = open("big.zip", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);  // sparse: takes no space
  close(fd);
  SearchRec rec;
  FindFirst("BIG.ZIP", kFileArchive, rec);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(rec.size, 2147483647);
}

TEST_F(SearchTest, SearchesTheDirectoryPartOfThePattern) {
  fs::create_directory("sub");
  Put("sub/tw03.152", "");
  Put("tw03.152", "");
  // The record holds the bare name without "sub", and the file of the same name in the current
  // directory does not add a second entry. The next pattern reaches the same directory by its
  // absolute path in upper case.
  EXPECT_EQ(FindAll("SUB\\TW03*.1*"), std::vector<std::string>{"tw03.152"});
  EXPECT_EQ(FindAll(Upper(dir_) + "\\SUB\\*.*"), std::vector<std::string>{"tw03.152"});
}

TEST_F(SearchTest, ReportsNothingFound) {
  Put("other.txt", "");
  SearchRec rec;
  FindFirst("*.EXE", kFileArchive, rec);
  EXPECT_NE(DosError, 0);
  // A missing directory ends the search through DosError, just as a pattern without a match does.
  FindFirst("MISSING\\*.*", kFileArchive, rec);
  EXPECT_NE(DosError, 0);
}

// The delete loop of the housekeeping: delete what was found, then go on.
TEST_F(SearchTest, FindNextContinuesAfterCurrentEntryIsDeleted) {
  for (const char* name : {"tw01.150", "TW01.151", "tw01a.152", "tw02.152"}) Put(name, "");
  std::vector<std::string> deleted;
  SearchRec rec;
  FindFirst("TW01*.1*", kFileArchive, rec);
  // The name is used for the delete before FindNext overwrites the record. "tw01a.152" comes last
  // because '.' sorts before 'A', and "tw02.152" stays because the pattern does not match it.
  while (DosError == 0 && deleted.size() < 10) {
    deleted.push_back(rec.name);
    EXPECT_EQ(DosDelete(rec.name), 0);
    FindNext(rec);
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"tw01.150", "TW01.151", "tw01a.152"}));
  EXPECT_TRUE(fs::exists("tw02.152"));
  EXPECT_EQ(FindAll("TW01*.1*"), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform_test
