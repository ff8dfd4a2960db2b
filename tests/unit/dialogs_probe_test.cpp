// The install-directory probe on real directories.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "dialogs/install_dir.h"
#include "harness/temp_files.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

using DirectoryProbe = TempDirTest;

TEST_F(DirectoryProbe, WritableDirectoryKeepsNoProbeFile) {
  EXPECT_TRUE(IsDirWritable(temp.path().c_str()));
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(DirectoryProbe, MissingDirectoryOrFileIsNotWritable) {
  EXPECT_FALSE(IsDirWritable((temp / "missing").c_str()));
  WriteFile(temp / "plain", "x");
  EXPECT_FALSE(IsDirWritable((temp / "plain").c_str()));
}

// What stands under the probe's name: a link to a file elsewhere or a
// second name of such a file is replaced, never written through, as
// create-or-truncate leaves a writable file; a read-only leftover refuses
// the create and stays, as does a directory.
TEST_F(DirectoryProbe, StaleProbeIsReplacedOrRefusesNeverWrittenThrough) {
  const std::string probe = temp / "TE$T.$$$";
  const std::string outside = temp / "outside";
  fs::create_directory(outside);
  WriteFile(outside + "/victim", "keep");
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool usable;
  };
  const Case cases[] = {
      {"symbolic link",
       [&] { ASSERT_EQ(symlink((outside + "/victim").c_str(), probe.c_str()), 0); }, true},
      {"hard link", [&] { ASSERT_EQ(link((outside + "/victim").c_str(), probe.c_str()), 0); },
       true},
      {"writable leftover", [&] { WriteFile(probe, "stale"); }, true},
      {"read-only leftover",
       [&] {
         WriteFile(probe, "stale");
         chmod(probe.c_str(), 0444);
       },
       false},
      {"directory", [&] { fs::create_directory(probe); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(probe);
    c.plant();
    EXPECT_EQ(IsDirWritable(temp.path().c_str()), c.usable);
    EXPECT_EQ(fs::exists(fs::symlink_status(probe)), !c.usable);
    if (fs::is_regular_file(probe)) {
      EXPECT_EQ(ReadFile(probe), "stale");
    }
    EXPECT_EQ(ReadFile(outside + "/victim"), "keep");
  }
}

}  // namespace
}  // namespace twtest
