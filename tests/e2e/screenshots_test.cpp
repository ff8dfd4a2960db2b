// The pictures of the installer's screens in docs/, which the README shows
// beside each step of a run, are what the installer draws today: this test
// drives it through the screens and draws each as an SVG with the same code
// that made the committed files, then compares the text.
//
// `make screenshots` runs this test with TW_WRITE_SCREENSHOTS=DIR: it then
// writes the pictures into DIR instead of comparing them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness/screen_svg.h"
#include "installer_fixture.h"

namespace twtest {
namespace {

class Screenshots : public InstallerTest {
 protected:
  // The screen as a picture. The test's temporary directories stand in for
  // a user's: each is shown as the same path, whoever runs the test where.
  void Take(const PtySession& shown, const std::string& name) {
    CellGrid cells = ScreenCells(shown);
    for (const auto& [real, shown] : shownAs) ReplaceText(cells, real, shown);
    pictures.emplace_back(name, ScreenSvg(cells));
  }

  // Writes the pictures, or compares them with the committed ones.
  void WriteOrCompare() {
    const char* out = std::getenv("TW_WRITE_SCREENSHOTS");
    for (const auto& [name, svg] : pictures) {
      SCOPED_TRACE(name);
      if (out != nullptr && *out != '\0') {
        ASSERT_TRUE(WriteFile(std::string(out) + "/" + name + ".svg", svg));
        continue;
      }
      const std::string path = std::string(TW_SOURCE_DIR) + "/docs/" + name + ".svg";
      const std::string committed = ReadFile(path);
      EXPECT_TRUE(committed == svg) << path << " is not what the installer draws today "
                                    << "(make screenshots draws it anew); first difference at "
                                    << FirstDifference(committed, svg);
    }
  }

  static std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t at = 0, line = 1;
    while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
    return "line " + std::to_string(line) + ":\n  committed: " + a.substr(at, 60) +
           "\n  today:     " + b.substr(at, 60);
  }

  std::vector<std::pair<std::string, std::string>> shownAs;
  std::vector<std::pair<std::string, std::string>> pictures;  // name, SVG
};

// A fresh install, screen by screen, to its closing line; then the warning
// of a damaged archive.
TEST_F(Screenshots, MatchWhatTheInstallerDrawsToday) {
  // An existing directory: the closing line shows it as it is spelt.
  const std::string target = temp / "tarnwick";
  std::filesystem::create_directory(target);
  // The closing line breaks after the path, as after /home/ann/tarnwick, only
  // for a path of 16 to 32 characters.
  if (target.size() < 16 || target.size() > 32)
    GTEST_SKIP() << "TMPDIR makes a path that would be laid out otherwise than the pictures'";
  shownAs = {{start, "/home/ann/release"},
             {target, "/home/ann/tarnwick"},
             {std::filesystem::canonical(target).string(), "/home/ann/tarnwick"}};
  Launch();
  ASSERT_TRUE(session.WaitForText("Press any key to begin installation procedure"));
  ASSERT_TRUE(session.WaitForText("Quorvale Edition"));  // the panel is drawn last
  Take(session, "title");
  session.Send(" ");
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send("agree");
  ASSERT_TRUE(session.WaitForText("these terms:  agree")) << session.ScreenDump();
  Take(session, "terms");
  session.Send("\r");
  ASSERT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE")) << session.ScreenDump();
  Take(session, "release-dir");
  session.Send(keys::kF10);  // the sealed archive passes the test
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK", 15000)) << session.ScreenDump();
  session.Send(target);
  ASSERT_TRUE(session.WaitForText(target)) << session.ScreenDump();
  Take(session, "install-dir");
  session.Send(keys::kF10);
  ASSERT_EQ(session.WaitExit(30000), 0) << session.ScreenDump();
  Take(session, "finished");  // the last frame: every file written, the closing line
  ExpectInstalled(target);

  // A second run, from a start directory of its own, with a damaged archive.
  const std::string damaged = temp / "damaged";
  std::filesystem::create_directories(damaged);
  std::filesystem::copy_file(Release().installer, damaged + "/TW152OS2.EXE");
  std::string zip = ReadFile(Release().archive);
  zip[20000] = static_cast<char>(zip[20000] ^ 0x55);
  ASSERT_TRUE(WriteFile(damaged + "/TW152OS2.ZIP", zip));
  shownAs = {{damaged, "/home/ann/release"}};
  PtySession second;
  ASSERT_TRUE(second.Start({.argv = {damaged + "/TW152OS2.EXE"}, .workDir = damaged}));
  ASSERT_TRUE(second.WaitForText("Quorvale Edition")) << second.ScreenDump();
  second.Send(" ");
  ASSERT_TRUE(second.WaitForText("SOFTWARE LICENSE AGREEMENT")) << second.ScreenDump();
  second.Send("agree\r");
  ASSERT_TRUE(second.WaitForText("DIRECTORY CONTAINING RELEASE")) << second.ScreenDump();
  second.Send(keys::kF10);
  ASSERT_TRUE(second.WaitForText("WARNING!", 15000)) << second.ScreenDump();
  Take(second, "warning");
  second.Send(keys::kEsc);
  EXPECT_EQ(second.WaitExit(), 0);
  WriteOrCompare();
}

}  // namespace
}  // namespace twtest
