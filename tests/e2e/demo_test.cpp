// The demo script, as a new user runs it: a fresh install and an upgrade of
// the sealed sample release, driven through the screens.
#include <filesystem>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

using Demo = TempDirTest;

// Starts the demo in the test's directory; it makes ./demo there.
void StartDemo(PtySession& s, const std::string& dir, const char* mode) {
  std::string buildDir = fs::path(BinPath("twinstall")).parent_path().parent_path().string();
  ASSERT_TRUE(
      s.Start({.argv = {"bash", std::string(TW_SOURCE_DIR) + "/scripts/demo.sh", buildDir, mode},
               .workDir = dir}));
  ASSERT_TRUE(s.WaitForText("Press Enter to start the installer.", 30000)) << s.ScreenDump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("Quorvale Edition")) << s.ScreenDump();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("SOFTWARE LICENSE AGREEMENT"));
  s.Send("agree\r");
  ASSERT_TRUE(s.WaitForText("DIRECTORY CONTAINING RELEASE"));
  s.Send(keys::kF10);  // the sealed archive passes its test
  ASSERT_TRUE(s.WaitForText("DIRECTORY TO INSTALL TARNWICK", 15000)) << s.ScreenDump();
}

TEST_F(Demo, FreshInstall) {
  PtySession s;
  ASSERT_NO_FATAL_FAILURE(StartDemo(s, temp.path(), "fresh"));
  s.Send(temp / "demo/tarnwick");
  s.Send(keys::kF10);
  ASSERT_TRUE(s.WaitForText("exit code 0.", 15000)) << s.ScreenDump();
  s.Send("\r");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(s.RawOutput().find("Installation of 1.52 is complete."), std::string::npos);
  EXPECT_TRUE(s.ScreenContains("1993-03-01 17:00:00 TW.EXE")) << s.ScreenDump();
  EXPECT_TRUE(s.ScreenContains("there is nothing to run")) << s.ScreenDump();
  EXPECT_TRUE(FileExists(temp / "demo/TARNWICK/TWHELP.IDX"));
}

TEST_F(Demo, Upgrade) {
  PtySession s;
  ASSERT_NO_FATAL_FAILURE(StartDemo(s, temp.path(), "upgrade"));
  s.Send(keys::kF10);  // the old installation is already named
  ASSERT_TRUE(s.WaitForText("exit code 0.", 20000)) << s.ScreenDump();
  EXPECT_TRUE(s.ScreenContains("Upgrade to 1.52 is complete."));
  EXPECT_TRUE(s.ScreenContains("--- NOTE: NODELIST.AUT renamed to TWNL.AUT"));
  s.Send("\r");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(FileExists(temp / "demo/tarnwick/OLD-CFG.ZIP"));
  EXPECT_EQ(ReadFile(temp / "demo/tarnwick/TARNWIK.AUT"), "exported configuration of 1.51\n");
  EXPECT_FALSE(FileExists(temp / "demo/tarnwick/TWMAILER.EXE"));
}

}  // namespace
}  // namespace twtest
