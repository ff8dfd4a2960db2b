// The install-directory probe on real directories.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

// A link planted under the probe's name must not carry the write elsewhere.
TEST_F(DirectoryProbe, PlantedLinkIsNotFollowed) {
  WriteFile(temp / "victim", "keep");
  ASSERT_EQ(symlink((temp / "victim").c_str(), (temp / "TE$T.$$$").c_str()), 0);
  EXPECT_FALSE(IsDirWritable(temp.path().c_str()));
  EXPECT_EQ(ReadFile(temp / "victim"), "keep");
  EXPECT_TRUE(fs::is_symlink(temp / "TE$T.$$$"));
}

}  // namespace
}  // namespace twtest
