// What the installer does before its first screen: it refuses parameters,
// checks its own file against its header, and needs a terminal.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

// The screen's text without the blank rows below it.
std::string Shown(const PtySession& s) {
  // The whole dump is kept apart from trailing newlines, so tests that compare it for equality
  // also fail when anything else was drawn, blank rows above the text included.
  std::string dump = s.ScreenDump();
  while (!dump.empty() && dump.back() == '\n') dump.pop_back();
  return dump;
}

using Startup = InstallerTest;

// A copy of the installer, changed by `damage`, run from the start directory.
struct Damage {
  const char* name;
  void (*apply)(const std::string& path);
  const char* line;
};

// Shortens the file in place; a size beyond the present one would instead extend it with zero
// bytes.
void Truncate(const std::string& path, uintmax_t size) {
  fs::resize_file(path, size);
}

// The header ends at byte 46403: at 46402 it is incomplete and the file counts as empty, at 46403
// it is whole but no entries follow, so the file is invalid. The padded row makes the file longer
// than the release. The execute-only row needs an ordinary user, since root reads a file whatever
// its mode.
const Damage kDamages[] = {
    {"one byte short of the header's end", [](const std::string& p) { Truncate(p, 46402); },
     "Release file empty"},
    {"cut inside the entries", [](const std::string& p) { Truncate(p, fs::file_size(p) - 1000); },
     "Release file invalid"},
    {"cut right after the header", [](const std::string& p) { Truncate(p, 46403); },
     "Release file invalid"},
    {"padded by a transfer",
     [](const std::string& p) { WriteFile(p, ReadFile(p) + std::string(128, '\x1A')); },
     "Release file invalid"},
    {"execute-only: runs, but cannot be read", [](const std::string& p) { chmod(p.c_str(), 0111); },
     "Unable to open release file"},
};

TEST_F(Startup, DamagedInstallerFileEndsWithItsLine) {
  for (const Damage& d : kDamages) {
    std::string copy = temp / "TW152OS2.EXE";
    // Each row starts from an undamaged copy: copy_file fails when its target exists, and the
    // previous row's damage must not carry over.
    fs::remove(copy);
    fs::copy_file(Release().installer, copy);
    d.apply(copy);
    PtySession s;
    ASSERT_TRUE(s.Start({.argv = {copy}, .workDir = temp.path()}));
    EXPECT_EQ(s.WaitExit(), 200) << d.name;
    EXPECT_EQ(Shown(s), d.line) << d.name;
    EXPECT_FALSE(FileExists(temp / "TARNWIK.INS")) << d.name;
  }
}

// The installer only reads its own file: read-only (or on read-only media),
// it installs.
TEST_F(Startup, ReadOnlyInstallerFileInstalls) {
  ASSERT_EQ(chmod((start + "/TW152OS2.EXE").c_str(), 0555), 0);
  Launch();
  RunTo(temp / "tw");
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  // The run is given tw, but the new directory is looked for as TW; where tw already exists, as in
  // the signal tests, the files are expected there.
  ExpectInstalled(temp / "TW");
}

TEST_F(Startup, InstallerOnReadOnlyMediaInstalls) {
  const std::string media = temp / "media";
  const uintmax_t size = fs::file_size(Release().installer);
  // Room for the file and 1 MiB more: 500000 bytes give 488 + 1024 = 1512k, which also covers the
  // remainder the division drops.
  SmallFilesystem mounted(media, std::to_string(size / 1024 + 1024).append("k").c_str());
  SKIP_UNLESS_MOUNTED(mounted, "the read-only file above shows the same open");
  fs::copy_file(Release().installer, media + "/TW152OS2.EXE");
  // Only after the copy can the mount become read-only. The run also starts in this directory, so
  // it must succeed without writing there.
  ASSERT_EQ(mount(nullptr, media.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  ASSERT_TRUE(session.Start({.argv = {media + "/TW152OS2.EXE"}, .workDir = media}));
  RunTo(temp / "tw");
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  ExpectInstalled(temp / "TW");
}

TEST_F(Startup, AnyParameterIsRefusedAfterTheStateFileIsRead) {
  WriteFile(start + "/TARNWIK.INS", "\r\n");
  std::string before = ReadFile(start + "/TARNWIK.INS");
  ASSERT_TRUE(session.Start({.argv = {start + "/TW152OS2.EXE", "x"}, .workDir = start}));
  EXPECT_EQ(session.WaitExit(), 200);
  EXPECT_EQ(Shown(session), "No parameters are applicable");
  EXPECT_EQ(ReadFile(start + "/TARNWIK.INS"), before);
}

TEST_F(Startup, RenamedCopyInAnotherDirectoryPasses) {
  std::string other = temp / "elsewhere";
  fs::create_directories(other);
  fs::copy_file(Release().installer, other + "/setup-copy");
  // The working directory is not the copy's own, so the program can find its file neither by a
  // fixed name nor there.
  ASSERT_TRUE(session.Start({.argv = {other + "/setup-copy"}, .workDir = start}));
  EXPECT_TRUE(session.WaitForText("Press any key to begin installation procedure"))
      << session.ScreenDump();
}

TEST_F(Startup, FailureLineAppearsWhereTheInstallerWasStarted) {
  // The line is plain text at the shell's cursor, not a screen of its own.
  ASSERT_TRUE(session.Start(
      {.argv = {"/bin/sh", "-c", "echo first; ./TW152OS2.EXE x; echo last"}, .workDir = start}));
  // This is the shell's status, from its last echo, not the installer's 200.
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(Shown(session), "first\nNo parameters are applicable\nlast");
}

TEST_F(Startup, NeedsATerminal) {
  // Run without a terminal, the installer has no screen to draw on, so its message is expected on
  // standard error.
  RunResult r = RunProgram({.argv = {start + "/TW152OS2.EXE"}, .workDir = start});
  EXPECT_EQ(r.exitCode, 200);
  EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(start + "/TARNWIK.INS"));
}

}  // namespace
}  // namespace twtest
