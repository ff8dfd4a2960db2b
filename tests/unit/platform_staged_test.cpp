// Staged files on real directories: written where no name shows them, put
// in place by one rename, never written through a link or into a file with
// another name, and cleaned up after a killed run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/host/posix_file.h"
#include "platform/program.h"
#include "platform/staged_file.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

class StagedFileTest : public TempCwdTest {
 protected:
  int Entries() const { return static_cast<int>(std::distance(fs::directory_iterator("."), {})); }
  // Stages `bytes` for name, unnamed or under a hidden name, and commits it.
  int StageAndCommit(const char* name, const std::string& bytes, bool unnamed = true) {
    const int16_t h = OpenStagingFile(name, unnamed);
    EXPECT_GE(h, 0);
    EXPECT_EQ(DosWrite(h, static_cast<uint16_t>(bytes.size()), bytes.data()), bytes.size());
    return StageCommit(h, name);
  }
};

// What may stand under the name a staged file takes: nothing, a writable
// file, or a link of any kind, which is replaced itself. A read-only file,
// a directory or a FIFO refuses the file and keeps the name; the staged
// file is gone.
TEST_F(StagedFileTest, WhatTheNameMayHold) {
  Put("writable", "x");
  Put("readonly", "x", 0444);
  fs::create_directory("dir");
  fs::create_symlink("readonly", "link-to-readonly");
  fs::create_symlink("dir", "link-to-dir");
  fs::create_symlink("nowhere", "dangling");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  const struct {
    const char* name;
    int result;
  } cases[] = {
      {"MISSING", 0},
      {"WRITABLE", 0},
      {"LINK-TO-READONLY", 0},
      {"LINK-TO-DIR", 0},
      {"DANGLING", 0},
      {"READONLY", kDosAccessDenied},
      {"DIR", kDosAccessDenied},
      {"FIFO", kDosAccessDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(StageAndCommit(c.name, "new"), c.result) << c.name;
  EXPECT_EQ(Slurp("readonly"), "x");
  EXPECT_TRUE(fs::is_directory("dir"));
  EXPECT_EQ(fs::status("fifo").type(), fs::file_type::fifo);
  for (const char* name : {"writable", "link-to-readonly", "link-to-dir", "dangling"}) {
    EXPECT_FALSE(fs::is_symlink(name)) << name;
    EXPECT_EQ(Slurp(name), "new") << name;
  }
  EXPECT_EQ(Slurp("MISSING"), "new");
  EXPECT_EQ(Entries(), 8) << "no staging file is left";
}

// Until the commit the name keeps what it held; the commit replaces a link
// itself and leaves a file with another name to that name.
TEST_F(StagedFileTest, CommitReplacesLinksNeverWritingThroughThem) {
  fs::create_directory("outside");
  Put("outside/target", "linked to");
  Put("outside/other", "second name");
  fs::create_symlink("outside/target", "TW.EXE");
  ASSERT_EQ(link("outside/other", "TWUTIL.EXE"), 0);
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "without a name" : "under a hidden name");
    for (const char* name : {"TW.EXE", "TWUTIL.EXE"}) {
      const std::string before = Slurp(name);
      const int16_t h = OpenStagingFile(name, unnamed);
      ASSERT_GE(h, 0);
      EXPECT_EQ(DosWrite(h, 3, "new"), 3);
      EXPECT_EQ(Slurp(name), before);
      EXPECT_EQ(StageCommit(h, name), 0);
      EXPECT_EQ(Slurp(name), "new");
      EXPECT_FALSE(fs::is_symlink(name));
      EXPECT_EQ(fs::hard_link_count(name), 1u);
    }
    EXPECT_EQ(Slurp("outside/target"), "linked to");
    EXPECT_EQ(Slurp("outside/other"), "second name");
    EXPECT_EQ(Entries(), 3) << "no staging file is left";
  }
}

// On an upgrade the old file of the name, in another case, goes between
// the staging and the rename: the new file still takes the name.
TEST_F(StagedFileTest, OldFileInAnotherCaseMayGoBeforeTheCommit) {
  Put("tw.exe", "old");
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "without a name" : "under a hidden name");
    const int16_t h = OpenStagingFile("TW.EXE", unnamed);
    ASSERT_GE(h, 0);
    EXPECT_EQ(DosWrite(h, 3, "new"), 3);
    EXPECT_EQ(StageLink(h, "TW.EXE"), 0);
    fs::remove(unnamed ? "tw.exe" : "TW.EXE");
    EXPECT_EQ(StageCommit(h, "TW.EXE"), 0);
    EXPECT_EQ(Slurp("TW.EXE"), "new");
    EXPECT_EQ(Entries(), 1);
  }
}

// A hidden name where the filesystem offers no nameless file: directory
// searches never find it, and a discard removes it.
TEST_F(StagedFileTest, HiddenStagingNameIsNeverFoundAndGoesOnDiscard) {
  const int16_t h = OpenStagingFile("TW.EXE", false);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Entries(), 1);
  SearchRec rec;
  FindFirst("*.*", kFileArchive, rec);
  EXPECT_NE(DosError, 0);
  StageDiscard(h, "TW.EXE");
  EXPECT_EQ(Entries(), 0);
  EXPECT_FALSE(fs::exists("TW.EXE"));
}

// A run killed while staging under hidden names leaves them behind; the
// next staging for the same name removes the leftover, never writing into
// it, on either kind of staging file.
TEST_F(StagedFileTest, NextStagingRemovesWhatAKilledRunLeft) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (const char* name : {"TW.EXE", "TWUTIL.EXE"}) {
      int16_t h = OpenStagingFile(name, false);
      if (h < 0 || DosWrite(h, 7, "partial") != 7) _exit(1);
    }
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(Entries(), 2);
  ASSERT_EQ(link(".tw-stage.TWUTIL.EXE", "other-name"), 0);
  EXPECT_EQ(StageAndCommit("TW.EXE", "new", true), 0);
  EXPECT_EQ(StageAndCommit("TWUTIL.EXE", "new", false), 0);
  EXPECT_EQ(Slurp("TW.EXE"), "new");
  EXPECT_EQ(Slurp("TWUTIL.EXE"), "new");
  EXPECT_EQ(Slurp("other-name"), "partial");
  EXPECT_EQ(Entries(), 3);
}

// With the umask as the program start leaves it, the owner may always
// write what the installer made; group and others follow the umask as found.
TEST_F(StagedFileTest, RestrictiveUmaskStillLeavesOwnerWrite) {
  umask(0222);
  static char name[] = "installer";
  static char* argv[] = {name, nullptr};
  InitProgram(1, argv);
  EXPECT_EQ(StageAndCommit("TW.EXE", "a"), 0);
  EXPECT_EQ(StageAndCommit("TWUTIL.EXE", "b", false), 0);
  DosClose(DosCreateNew("TE$T.$$$"));
  EXPECT_EQ(DosMakeDir("NEWDIR"), 0);
  for (const char* name : {"TW.EXE", "TWUTIL.EXE", "TE$T.$$$"})
    EXPECT_EQ(fs::status(name).permissions(), static_cast<fs::perms>(0644)) << name;
  EXPECT_EQ(fs::status("NEWDIR").permissions(), static_cast<fs::perms>(0755));
}

}  // namespace
}  // namespace platform_test
