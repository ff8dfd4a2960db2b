// Shared set-up for the tests that run the packed installer: the sample
// release, the installer file packed from it, a start directory, and the
// steps a user takes through the screens.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "harness/temp_files.h"
#include "harness/terminal_keys.h"

namespace twtest {

// The sample release and the installer file that carries it, made once per
// test program in a directory of their own.
struct SampleRelease {
  std::string releaseDir;  // the 19 files as written by twsample
  std::string installer;   // TW152OS2.EXE packed from them
  std::string archive;     // TW152OS2.ZIP holding the installer, sealed
};
const SampleRelease& Release();

// The 19 names in payload order.
const std::vector<std::string>& ReleaseNames();

class InstallerTest : public TempDirTest {
 protected:
  void SetUp() override;

  // Starts the installer from the start directory. env pairs are set, names
  // in unset are removed.
  void Launch(const std::vector<std::pair<std::string, std::string>>& env = {},
              const std::vector<std::string>& unset = {});
  // The same with every launch option: an empty argv starts the installer,
  // an empty workDir is the start directory.
  void LaunchWith(LaunchOptions options);

  // The steps of the road. Each waits for its screen first.
  void PassTitle();
  void AgreeToTerms();
  void SkipReleaseTest();
  void ChooseInstallDir(const std::string& dir);  // types dir, then F10

  // All four steps up to the end of the install-directory screen.
  void RunTo(const std::string& installDir);

  // Expects the 19 release files in dir, byte for byte, stamped with the
  // release date and time: real files, each with no other name.
  void ExpectInstalled(const std::string& dir,
                       const std::string& releaseDir = Release().releaseDir);

  // Upgrades target (which holds TW01.151) without the export commands and
  // expects the end of a clean upgrade: the closing line, the 19 files, no
  // old overlay and no hidden name left. argv as for LaunchWith.
  void ExpectCleanUpgrade(const std::string& target, std::vector<std::string> argv = {});

  // Runs the same upgrade and expects it refused: `line` on the screen,
  // exit code 200, and the target as it was, name for name.
  void ExpectRefusedUpgrade(const std::string& target, const std::string& line);

  std::string start;  // the start directory, holding the installer and the archive
  PtySession session;
};

// A typed directory as the screen shows it: upper-cased.
std::string Upper(std::string s);

// Names in dir that start with a dot: a commit record, staging files.
std::vector<std::string> HiddenNames(const std::string& dir);

// A real filesystem of a given size, mounted for one test and unmounted
// after. Mounting needs root (or a user namespace); a test that cannot have
// it skips with SKIP_UNLESS_MOUNTED and says why.
class SmallFilesystem {
 public:
  SmallFilesystem(const std::string& path, const char* size);
  ~SmallFilesystem();
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  int64_t FreeBytes() const;
  int64_t UsedBytes() const;
  // Gives the mounted filesystem a new size, its files kept. False with
  // error() set when it cannot.
  bool Resize(int64_t bytes);

 private:
  std::string path_, error_;
  bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(fs, instead) \
  if (!(fs).mounted())                   \
  GTEST_SKIP() << "cannot mount a small tmpfs here (" << (fs).error() << "); " << (instead)

// A test that runs a program under twtrace skips where it cannot trace.
#define SKIP_UNLESS_TRACING()                                \
  if (const std::string why = TracerRefusal(); !why.empty()) \
  GTEST_SKIP() << "the tracer cannot trace here: " << why

// Every name in dir, hidden ones included, with its bytes and modification
// time ("<dir>" for a subdirectory, "-> target" for a link, "<special>" for
// a FIFO or device): two equal snapshots mean that nothing in dir was added,
// removed or changed.
struct DirEntry {
  std::string bytes;
  int64_t mtime = 0;
  bool operator==(const DirEntry&) const = default;
};
std::map<std::string, DirEntry> Snapshot(const std::string& dir);
inline void PrintTo(const DirEntry& e, std::ostream* os) {
  *os << e.bytes.size() << " bytes, mtime " << e.mtime;
}

}  // namespace twtest
