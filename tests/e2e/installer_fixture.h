// Shared set-up for the tests that run the packed installer: the sample
// release, the installer file packed from it, a start directory, and the
// steps a user takes through the screens.
#pragma once

#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "harness/temp_files.h"
#include "harness/terminal_keys.h"

namespace twtest {

// The sample release and the installer file that carries it, made once per
// test program in a directory of their own.
struct SampleRelease {
  std::string releaseDir;  // the 19 files as written by sample_release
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

  // Expects the 19 release files in dir, byte for byte, stamped with the
  // release date and time.
  void ExpectInstalled(const std::string& dir);

  std::string start;  // the start directory, holding the installer and the archive
  PtySession session;
};

}  // namespace twtest
