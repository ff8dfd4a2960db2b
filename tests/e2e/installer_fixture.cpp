/*
 * Builds the setting an installer test runs in and drives the installer through its screens. A
 * release is made or found once per test program, and SetUp copies its installer and archive into
 * a start directory for each test. The Launch functions start a session there; RunTo then answers
 * the screens in order, and the Expect functions compare the target with the release or with a
 * snapshot taken earlier. SmallFilesystem mounts a tmpfs of a chosen size for the disk-space
 * tests, and its mount may move the whole test process into a new namespace.
 */
#include "installer_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "harness/run_program.h"

namespace fs = std::filesystem;

namespace twtest {

namespace {

// ADD_FAILURE only records the failure, so abort() ends the program: without a release there is
// nothing for later tests to run on.
void Must(const RunResult& r, const std::string& what) {
  if (r.exitCode != 0) {
    ADD_FAILURE() << what << " failed (" << r.exitCode << "): " << r.out << r.err;
    abort();
  }
}

}  // namespace

// Under ctest the release is made once for the whole run (the
// TwsampleFixture test, which names its directory in
// TW_RELEASE_FIXTURE); a test program started by hand makes its own.
const SampleRelease& Release() {
  // The lambda runs on the first call only; later calls return the same paths.
  static const SampleRelease release = [] {
    std::string root;
    // A variable that is set but empty counts as unset.
    if (const char* shared = std::getenv("TW_RELEASE_FIXTURE"); shared && *shared) {
      root = shared;
    } else {
      // Static because the paths returned point into this directory, which must outlast the
      // lambda.
      static TempDir dir;  // lives until the test program ends
      root = dir / "made";
      Must(RunProgram({.argv = {"sh", std::string(TW_SOURCE_DIR) + "/scripts/make-release.sh",
                                TW_BIN_DIR, root}}),
           "make-release.sh");
    }
    SampleRelease r;
    r.releaseDir = root + "/release";
    r.installer = root + "/dist/TW152OS2.EXE";
    r.archive = root + "/dist/TW152OS2.ZIP";
    if (!fs::exists(r.archive)) {
      ADD_FAILURE() << "no sample release in " << root;
      abort();
    }
    return r;
  }();
  return release;
}

const std::vector<std::string>& ReleaseNames() {
  static const std::vector<std::string> names = {
      "TW.EXE",      "TWUTIL.EXE",   "TW01.152",    "TW02.152",    "TW03.152",
      "TW04.152",    "TW05.152",     "MCFILES.ZIP", "MCFILES.LST", "PCFILES.ZIP",
      "PCFILES.LST", "USA-EAST.COS", "TW-USA.TXT",  "TW-EUR.TXT",  "TW-AUS.TXT",
      "TW-LIC.TXT",  "TWNET.050",    "TWHELP.TXT",  "TWHELP.IDX",
  };
  return names;
}

// Copies let a test change its start directory without touching the release shared by the others.
// A derived fixture with its own SetUp has to call this one first.
void InstallerTest::SetUp() {
  start = temp / "start";
  fs::create_directories(start);
  fs::copy_file(Release().installer, start + "/TW152OS2.EXE");
  fs::copy_file(Release().archive, start + "/TW152OS2.ZIP");
}

void InstallerTest::Launch(const std::vector<std::pair<std::string, std::string>>& env,
                           const std::vector<std::string>& unset) {
  LaunchWith({.setEnv = env, .unsetEnv = unset});
}

// Fills in only what the caller left empty. A failed ASSERT here, as in the screen steps below,
// returns from the helper alone; the calling test carries on.
void InstallerTest::LaunchWith(LaunchOptions options) {
  if (options.argv.empty()) options.argv = {start + "/TW152OS2.EXE"};
  if (options.workDir.empty()) options.workDir = start;
  ASSERT_TRUE(session.Start(options));
}

void InstallerTest::PassTitle() {
  // The panel comes after the discard of keys typed during the fill.
  ASSERT_TRUE(session.WaitForText("Quorvale Edition")) << session.ScreenDump();
  session.Send(" ");
}

void InstallerTest::AgreeToTerms() {
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send("agree\r");
}

void InstallerTest::SkipReleaseTest() {
  ASSERT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE")) << session.ScreenDump();
  session.Send(keys::kEsc);
}

// Returns as soon as F10 is sent, so the caller waits for the outcome, be it an exit or an error
// line.
void InstallerTest::ChooseInstallDir(const std::string& dir) {
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK")) << session.ScreenDump();
  session.Send(dir);
  session.Send(keys::kF10);
}

// Needs a launched session. Each step waits for its own screen before typing, so the order must
// match the installer's.
void InstallerTest::RunTo(const std::string& installDir) {
  PassTitle();
  AgreeToTerms();
  SkipReleaseTest();
  ChooseInstallDir(installDir);
}

void InstallerTest::ExpectInstalled(const std::string& dir, const std::string& releaseDir) {
  for (const std::string& name : ReleaseNames()) {
    std::string installed = dir + "/" + name;
    ASSERT_TRUE(FileExists(installed)) << name;
    EXPECT_EQ(ReadFile(installed), ReadFile(releaseDir + "/" + name)) << name;
    EXPECT_EQ(FileMtime(installed), ReleaseTime()) << name;
    // symlink_status does not follow links, so a link to a correct file fails here; the link count
    // of 1 below likewise rules out a name sharing its data with another file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(installed))) << name;
    EXPECT_EQ(fs::hard_link_count(installed), 1u) << name;
  }
}

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  FILE* f = fopen(path, "w");
  if (!f) return false;
  const bool ok = fputs(text.c_str(), f) >= 0;
  // stdio buffers the text, so a refusal by the kernel may show only when fclose flushes it.
  return fclose(f) == 0 && ok;
}

// Without the privilege to mount, an ordinary user may still mount in a
// user and mount namespace of its own, as root of that namespace. The test
// process enters it for good; the installer it starts inherits it.
bool EnterOwnNamespace(std::string& error) {
  // Read before unshare: inside the new namespace the ids are unmapped until the maps are written.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    error += std::string(", and no namespace of its own: ") + strerror(errno);
    return false;
  }
  // The kernel refuses an unprivileged gid_map write until setgroups is denied.
  WriteProcFile("/proc/self/setgroups", "deny");
  // The fields are the id inside, the id outside and the length: for user 1000, "0 1000 1" makes
  // that one user root inside.
  if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    error += ", and no id map in a namespace of its own";
    return false;
  }
  return true;
}

}  // namespace

// With a COMSPEC that does not exist, the export and archive commands do not run. The target may
// hold no dot file beforehand, since any hidden name at the end fails the check.
void InstallerTest::ExpectCleanUpgrade(const std::string& target, std::vector<std::string> argv) {
  LaunchWith({.argv = std::move(argv), .setEnv = {{"COMSPEC", temp / "no-such-shell"}}});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("Upgrade to 1.52 is complete.")) << session.ScreenDump();
  ExpectInstalled(target);
  EXPECT_FALSE(FileExists(target + "/TW01.151"));
  EXPECT_EQ(HiddenNames(target), std::vector<std::string>{});
}

// The snapshot can be compared whole because, without a command interpreter, no export or archive
// file is added.
void InstallerTest::ExpectRefusedUpgrade(const std::string& target, const std::string& line) {
  const auto before = Snapshot(target);
  Launch({{"COMSPEC", temp / "no-such-shell"}});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains(line)) << session.ScreenDump();
  EXPECT_EQ(Snapshot(target), before);
}

// A failed mount is not fatal here. The reasons of both attempts gather in error_, which stays
// filled even if the second succeeds, so mounted_ alone tells the outcome.
SmallFilesystem::SmallFilesystem(const std::string& path, const char* size) : path_(path) {
  fs::create_directories(path);
  std::string options = std::string("size=") + size;
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (mounted_) return;
  error_ = strerror(errno);
  if (EnterOwnNamespace(error_)) {
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ += std::string(", nor in a namespace of its own: ") + strerror(errno);
  }
}

SmallFilesystem::~SmallFilesystem() {
  // MNT_DETACH takes the mount out of the tree even while something still has a file open on it.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

int64_t SmallFilesystem::FreeBytes() const {
  struct statvfs vfs {};
  statvfs(path_.c_str(), &vfs);
  // f_bavail counts blocks of f_frsize bytes: 64 blocks of 4096 give 262144, or 256k.
  return static_cast<int64_t>(vfs.f_bavail) * vfs.f_frsize;
}

int64_t SmallFilesystem::UsedBytes() const {
  struct statvfs vfs {};
  statvfs(path_.c_str(), &vfs);
  return static_cast<int64_t>(vfs.f_blocks - vfs.f_bfree) * vfs.f_frsize;
}

bool SmallFilesystem::Resize(int64_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  // A remount changes the size limit in place and keeps the files; source and type are ignored,
  // hence null.
  if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0) return true;
  error_ = std::string("remount: ") + strerror(errno);
  return false;
}

std::string Upper(std::string s) {
  // The cast matters because toupper is undefined for negative char values other than EOF.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> HiddenNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename());
  return names;
}

// Keyed by name, so directory order does not affect a comparison. Only one level is read: a change
// inside a subdirectory goes unnoticed.
std::map<std::string, DirEntry> Snapshot(const std::string& dir) {
  std::map<std::string, DirEntry> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string path = e.path().string();
    DirEntry& entry = entries[e.path().filename().string()];
    // Tested first, as is_directory and is_regular_file follow links and would describe the link's
    // target.
    if (e.is_symlink()) {
      entry.bytes = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      entry.bytes = "<dir>";
    } else if (!e.is_regular_file()) {
      entry.bytes = "<special>";  // a FIFO is never opened: the read would wait for a writer
    } else {
      entry.bytes = ReadFile(path);
      entry.mtime = FileMtime(path);
    }
  }
  return entries;
}

}  // namespace twtest
