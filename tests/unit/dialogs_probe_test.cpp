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

// Whatever stands under the probe's name is removed, never written through:
// a link to a file elsewhere, a second name of such a file, a stale probe
// that a restrictive umask left read-only. A directory makes the target
// unusable.
TEST_F(DirectoryProbe, StaleProbeIsRemovedNeverWrittenThrough) {
  const std::string probe = temp / "TE$T.$$$";
  const std::string outside = temp / "outside";
  fs::create_directory(outside);
  WriteFile(outside + "/victim", "keep");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"symbolic link",
       [&] { ASSERT_EQ(symlink((outside + "/victim").c_str(), probe.c_str()), 0); }},
      {"hard link", [&] { ASSERT_EQ(link((outside + "/victim").c_str(), probe.c_str()), 0); }},
      {"read-only leftover",
       [&] {
         WriteFile(probe, "stale");
         chmod(probe.c_str(), 0444);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    EXPECT_TRUE(IsDirWritable(temp.path().c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));
    EXPECT_EQ(ReadFile(outside + "/victim"), "keep");
  }
  fs::create_directory(probe);
  EXPECT_FALSE(IsDirWritable(temp.path().c_str()));
  EXPECT_TRUE(fs::is_directory(probe));
}

}  // namespace
}  // namespace twtest
