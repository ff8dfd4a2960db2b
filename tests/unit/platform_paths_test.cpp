// DOS-style names to host paths, on a real directory tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/file_ops.h"
#include "platform/host/dos_path.h"
#include "platform/shell_path.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

class DosPathTest : public TempCwdTest {
 protected:
  void SetUp() override {
    TempCwdTest::SetUp();
    fs::create_directories("demo/Sub");
    Put("demo/Sub/file.txt", "x");
  }

  std::string Host(const std::string& name) {
    char out[4096];
    EXPECT_TRUE(DosPathToHost(name.c_str(), out, sizeof out)) << name;
    return out;
  }
};

TEST_F(DosPathTest, ResolvesRelativeNames) {
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"DEMO\\SUB\\FILE.TXT", "demo/Sub/file.txt"},
      {"demo/sub/File.Txt", "demo/Sub/file.txt"},
      {"Demo\\SUB/FILE.TXT", "demo/Sub/file.txt"},  // both separators
      {"DEMO\\\\SUB", "demo/Sub"},                  // doubled separator
      {"DEMO\\SUB\\", "demo/Sub/"},
      {"DEMO\\NEW.TXT", "demo/NEW.TXT"},           // missing: spelling kept
      {"NEWDIR\\SUB\\X.TXT", "NEWDIR/SUB/X.TXT"},  // nothing below a missing one
      {"C:DEMO\\SUB", "demo/Sub"},                 // drive without root: current dir
      {"c:", "."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Host(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, ResolvesAbsoluteNamesWithAndWithoutDrive) {
  std::string dosDir = Upper(dir_);  // "/TMP/TW-PLATFORM-..."
  std::string backslashed = dosDir;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  EXPECT_EQ(Host(dosDir + "/DEMO/SUB"), dir_ + "/demo/Sub");
  EXPECT_EQ(Host("C:" + backslashed + "\\DEMO\\SUB\\FILE.TXT"), dir_ + "/demo/Sub/file.txt");
  EXPECT_EQ(Host("D:/"), "/");
  EXPECT_EQ(Host("\\TE$T.$$$"), "/TE$T.$$$");
}

TEST_F(DosPathTest, ExactSpellingWinsOverOtherCases) {
  fs::create_directory("data");
  fs::create_directory("Data");
  fs::create_directory("DATA");
  EXPECT_EQ(Host("data"), "data");
  EXPECT_EQ(Host("Data"), "Data");
  EXPECT_EQ(Host("DATA"), "DATA");
  // No exact match: the byte-wise smallest spelling, the same on every run.
  EXPECT_EQ(Host("dAtA"), "DATA");
}

TEST_F(DosPathTest, NewDirectoryLandsUnderExistingLowerCaseOne) {
  ASSERT_EQ(DosMakeDir((Upper(dir_) + "/DEMO/NEWDIR").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(At("demo/NEWDIR")));
  EXPECT_FALSE(fs::exists(At("DEMO")));
}

TEST_F(DosPathTest, RefusesResultThatDoesNotFit) {
  char small[8];
  EXPECT_FALSE(DosPathToHost("DEMO\\SUB\\FILE.TXT", small, sizeof small));
  EXPECT_TRUE(DosPathToHost("DEMO", small, sizeof small));
  EXPECT_STREQ(small, "demo");
}

// The current directory as the closing line names it: as a shell takes it.
TEST_F(DosPathTest, ShellFormOfTheCurrentDirectory) {
  struct Case {
    const char* name;
    std::string shown;  // after the temporary directory's path; "" for none
  };
  const std::string base = fs::canonical(dir_).string();
  const Case cases[] = {
      {"plain-1.52_x+y", "/plain-1.52_x+y"},
      {"a b's $HOME", "'/a b'\\''s $HOME'"},  // the whole path quoted
      {"line\nbreak", ""},                    // could be neither shown nor typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(At(c.name));
    ASSERT_EQ(chdir(At(c.name).c_str()), 0);
    char out[4096];
    ShellCurrentDir(out, sizeof out);
    const bool quoted = !c.shown.empty() && c.shown[0] == '\'';
    const std::string expected = c.shown.empty() ? ""
                                 : quoted        ? "'" + base + c.shown.substr(1)
                                                 : base + c.shown;
    EXPECT_EQ(out, expected);
    ShellCurrentDir(out, static_cast<int>(expected.size()));  // one byte short
    EXPECT_STREQ(out, "");
  }
}

}  // namespace
}  // namespace platform_test
