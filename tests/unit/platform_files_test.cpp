// Handle operations and file services on real files, with DOS attributes
// emulated from the owner-write bit (these tests also hold as root).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "harness/temp_files.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

// Each test builds its files with Put, calls the Dos functions with names in DOS form, often in
// another case than on disk, and checks the outcome through Slurp, fs or stat. DosOpen and
// DosCreate return a handle or a negated error code in one int16_t, while calls that yield no
// handle return the code itself, with 0 for success.
class DosFileTest : public TempCwdTest {};

TEST_F(DosFileTest, OpenReadsExistingFileFromAnyOffset) {
  Put("release.bin", "0123456789", 0444);  // read-only opens: only reads go through
  int16_t h = DosOpen("RELEASE.BIN");
  ASSERT_GE(h, 0);
  char buf[16] = {};
  EXPECT_EQ(DosRead(h, 4, buf), 4);
  EXPECT_STREQ(buf, "0123");
  DosSeek(h, 7);
  EXPECT_EQ(DosRead(h, 16, buf), 3);  // short at the end of the file
  EXPECT_EQ(std::string(buf, 3), "789");
  // The position stays at 10, where the short read ended, so the next read gives 0. Had this seek
  // gone to the start, it would give 10.
  DosSeek(h, -1);  // ignored
  EXPECT_EQ(DosRead(h, 16, buf), 0);
  // The descriptor is read-only: a write moves nothing and says so.
  EXPECT_EQ(DosWrite(h, 3, "abc"), 0);
  DosClose(h);
  EXPECT_EQ(Slurp("release.bin"), "0123456789");
}

TEST_F(DosFileTest, OpenReportsDosErrors) {
  // Root can open a file without read bits, so the refusal has to come from looking at the mode
  // itself.
  Put("unreadable.bin", "x", 0333);
  fs::create_directory("dir");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  struct Case {
    const char* name;
    int16_t result;
  };
  // A missing last component and a missing directory before it give different codes.
  const Case cases[] = {
      {"MISSING.BIN", -kDosFileNotFound},    {"NODIR\\X.BIN", -kDosPathNotFound},
      {"UNREADABLE.BIN", -kDosAccessDenied}, {"DIR", -kDosAccessDenied},
      {"FIFO", -kDosAccessDenied},  // and does not wait for a writer
  };
  for (const Case& c : cases) EXPECT_EQ(DosOpen(c.name), c.result) << c.name;
}

TEST_F(DosFileTest, CreateWritesNewFileWithUmaskMode) {
  int16_t h = DosCreate("TW.EXE");
  ASSERT_GE(h, 0);
  EXPECT_EQ(DosWrite(h, 5, "hello"), 5);
  DosClose(h);
  EXPECT_EQ(Slurp("TW.EXE"), "hello");
  EXPECT_EQ(fs::status("TW.EXE").permissions(), static_cast<fs::perms>(0644));
}

TEST_F(DosFileTest, CreateTruncatesExistingFileOfAnyCase) {
  Put("tw.exe", "old old old");
  int16_t h = DosCreate("TW.EXE");
  ASSERT_GE(h, 0);
  EXPECT_EQ(DosWrite(h, 3, "new"), 3);
  DosClose(h);
  // Without truncation the three bytes would leave "new old old".
  EXPECT_EQ(Slurp("tw.exe"), "new");
  EXPECT_FALSE(fs::exists("TW.EXE"));
}

TEST_F(DosFileTest, CreateRefusesReadOnlyFileAndDirectory) {
  Put("TW.EXE", "kept", 0444);
  fs::create_directory("TWUTIL.EXE");
  EXPECT_EQ(DosCreate("TW.EXE"), -kDosAccessDenied);
  EXPECT_EQ(DosCreate("TWUTIL.EXE"), -kDosAccessDenied);
  EXPECT_EQ(DosCreate("NODIR\\TW.EXE"), -kDosPathNotFound);
  // The refusal has to come before any truncation.
  EXPECT_EQ(Slurp("TW.EXE"), "kept");
}

TEST_F(DosFileTest, CreateDoesNotFollowSymbolicLink) {
  fs::create_directory("outside");
  Put("outside/victim", "precious");
  fs::create_symlink(At("outside/victim"), "TW.EXE");
  int16_t h = DosCreate("TW.EXE");
  // Either outcome is accepted, a refusal or a new file in place of the link, as long as the
  // link's target keeps its content.
  if (h >= 0) {
    DosWrite(h, 3, "bad");
    DosClose(h);
  }
  EXPECT_EQ(Slurp("outside/victim"), "precious");
}

TEST_F(DosFileTest, FailedHandleMovesNothing) {
  char buf[4];
  // A negative value is what a failed open returns, so passing it on unchecked must be harmless:
  // transfers report 0 bytes, and seek and close simply return.
  EXPECT_EQ(DosRead(-5, 4, buf), 0);
  EXPECT_EQ(DosWrite(-5, 4, "abcd"), 0);
  DosSeek(-5, 0);
  DosClose(-5);
}

TEST_F(DosFileTest, DeleteRemovesWritableFilesAndLinksOnly) {
  Put("old.exe", "");
  Put("ro.exe", "", 0444);
  fs::create_directory("dir.exe");
  Put("target", "t");
  fs::create_symlink("target", "link.exe");
  EXPECT_EQ(DosDelete("OLD.EXE"), 0);
  // Unix lets a directory's owner unlink a read-only file, so DosDelete has to test the write bit
  // itself.
  EXPECT_EQ(DosDelete("RO.EXE"), kDosAccessDenied);
  EXPECT_EQ(DosDelete("DIR.EXE"), kDosAccessDenied);
  EXPECT_EQ(DosDelete("LINK.EXE"), 0);
  EXPECT_EQ(DosDelete("GONE.EXE"), kDosFileNotFound);
  EXPECT_FALSE(fs::exists("old.exe"));
  EXPECT_TRUE(fs::exists("ro.exe"));
  EXPECT_TRUE(fs::is_directory("dir.exe"));
  EXPECT_FALSE(fs::is_symlink("link.exe"));
  EXPECT_EQ(Slurp("target"), "t");
}

TEST_F(DosFileTest, ClearAttributesMakesReadOnlyFileDeletable) {
  Put("tw03.152", "", 0444);
  ASSERT_EQ(DosDelete("TW03.152"), kDosAccessDenied);
  EXPECT_EQ(DosClearAttributes("TW03.152"), 0);
  // Only the owner-write bit is added: 0444 | 0200 = 0644.
  EXPECT_EQ(fs::status("tw03.152").permissions(), static_cast<fs::perms>(0644));
  EXPECT_EQ(DosDelete("TW03.152"), 0);
  EXPECT_EQ(DosClearAttributes("TW03.152"), kDosFileNotFound);
}

TEST_F(DosFileTest, ClearAttributesLeavesLinkTargetAlone) {
  Put("target", "", 0444);
  fs::create_symlink("target", "link");
  // A plain chmod follows links and would change the target, so the link has to be refused. The
  // exact code is left open.
  EXPECT_NE(DosClearAttributes("LINK"), 0);
  EXPECT_EQ(fs::status("target").permissions(), static_cast<fs::perms>(0444));
}

TEST_F(DosFileTest, RenameRefusesToOverwrite) {
  Put("nodelist.aut", "old list");
  Put("TWNL.AUT", "new list");
  // POSIX rename silently replaces its destination. The name is also given in the other case, so
  // an exact-case check would miss TWNL.AUT.
  EXPECT_NE(DosRename("NODELIST.AUT", "twnl.aut"), 0);
  EXPECT_EQ(Slurp("nodelist.aut"), "old list");
  EXPECT_EQ(Slurp("TWNL.AUT"), "new list");

  ASSERT_EQ(DosDelete("TWNL.AUT"), 0);
  EXPECT_EQ(DosRename("NODELIST.AUT", "TWNL.AUT"), 0);
  EXPECT_FALSE(fs::exists("nodelist.aut"));
  EXPECT_EQ(Slurp("TWNL.AUT"), "old list");
  EXPECT_EQ(DosRename("NODELIST.AUT", "X.AUT"), kDosFileNotFound);
}

TEST_F(DosFileTest, SetFileTimeStampsAccessAndModification) {
  Put("TW.EXE", "x");
  // The date fills the high half, (1993 - 1980) << 9 | 3 << 5 | 1 = 0x1A61, and the time the low
  // half, 17 << 11 = 0x8800.
  ASSERT_EQ(PackDosDateTime(1993, 3, 1, 17, 0, 0), 0x1A618800u);
  ASSERT_EQ(DosSetFileTime("tw.exe", 0x1A618800u), 0);
  struct stat st;
  ASSERT_EQ(stat("TW.EXE", &st), 0);
  EXPECT_EQ(st.st_mtime, twtest::ReleaseTime());
  EXPECT_EQ(st.st_atime, twtest::ReleaseTime());
}

TEST_F(DosFileTest, SetFileTimeRefusesReadOnlyFileAndSparesLinkTarget) {
  Put("ro.exe", "x", 0444);
  Put("target", "x");
  fs::create_symlink("target", "link.exe");
  struct stat before;
  ASSERT_EQ(stat("target", &before), 0);

  EXPECT_EQ(DosSetFileTime("RO.EXE", 0x1A618800u), kDosAccessDenied);
  EXPECT_EQ(DosSetFileTime("MISSING.EXE", 0x1A618800u), kDosFileNotFound);
  // The result is not checked; only the target's unchanged time matters.
  DosSetFileTime("LINK.EXE", 0x1A618800u);

  struct stat st;
  ASSERT_EQ(stat("ro.exe", &st), 0);
  EXPECT_NE(st.st_mtime, twtest::ReleaseTime());
  ASSERT_EQ(stat("target", &st), 0);
  EXPECT_EQ(st.st_mtime, before.st_mtime);
}

TEST_F(DosFileTest, MakeDirAndChangeDir) {
  EXPECT_EQ(DosMakeDir("TW"), 0);
  EXPECT_EQ(fs::status("TW").permissions(), static_cast<fs::perms>(0755));
  // On a case-sensitive file system a plain mkdir would succeed here and leave two directories.
  EXPECT_NE(DosMakeDir("tw"), 0);                   // exists
  EXPECT_EQ(DosMakeDir("A\\B"), kDosPathNotFound);  // one level only
  EXPECT_EQ(DosChangeDir("NOPE"), kDosPathNotFound);

  char cwd[4096];
  EXPECT_EQ(DosChangeDir(""), 0);
  EXPECT_EQ(DosChangeDir("C:"), 0);  // a bare drive keeps the directory
  DosCurrentDir(cwd, sizeof cwd);
  EXPECT_EQ(std::string(cwd), dir_);

  std::string target = "C:" + Upper(dir_) + "\\TW";
  EXPECT_EQ(DosChangeDir(target.c_str()), 0);
  DosCurrentDir(cwd, sizeof cwd);
  EXPECT_EQ(std::string(cwd), dir_ + "/TW");

  // Room for five characters and the closing zero, so a longer path is cut to fit.
  char small[6];
  DosCurrentDir(small, sizeof small);
  EXPECT_EQ(std::string(small), dir_.substr(0, 5));
}

TEST(DosFreeSpace, ReportsFreeBytesClampedToSignedRange) {
  struct statvfs vfs;
  ASSERT_EQ(statvfs(".", &vfs), 0);
  unsigned long long host = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  int32_t free = DosFreeSpace();
  EXPECT_GT(free, 0);
  // The 64 MiB margin puts the threshold at 2147483647 + 67108864 = 2214592511 bytes. At or below
  // it, only the positive result above is checked.
  if (host > static_cast<unsigned long long>(INT32_MAX) + (64ULL << 20)) {
    EXPECT_EQ(free, INT32_MAX);  // well above the limit: other writers cannot change that
  }
}

}  // namespace
}  // namespace platform_test
