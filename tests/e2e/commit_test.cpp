// The commit in the target directory, end to end: read-only leftovers that
// the run clears or refuses, one run per directory at a time, and a commit
// that an earlier run began and the next one completes.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <pwd.h>

#include <cstddef>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "bad_inputs.h"
#include "harness/run_program.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

using Commit = InstallerTest;

// An old overlay that carries a release name and is read-only: the upgrade
// clears and deletes it with the other old overlays, then puts the new
// file in its place.
TEST_F(Commit, ReadOnlyOldOverlayUnderAReleaseNameIsReplaced) {
  const std::string target = temp / "tw";
  fs::create_directories(target);
  for (const char* name : {"TW.EXE", "TW03.152", "TW01.151"}) WriteFile(target + "/" + name, "old");
  chmod((target + "/TW03.152").c_str(), 0444);

  ExpectCleanUpgrade(target);
}

// From now on this process and every program it starts get the refusal
// that Linux before 6.10 gives an ordinary user who names a file by its
// descriptor alone (linkat with AT_EMPTY_PATH), whatever this kernel allows.
bool RefuseLinkingByDescriptor() {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  // The flags are argument 4; their low half, on a little-endian machine.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 4 * sizeof(uint64_t)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without /proc (a chroot, a bare container) a file written without a name
// cannot be named by an ordinary user on the kernels most systems run. The
// upgrade must still complete, not fail after its commit record, where
// every later run would fail too. The installer runs in a mount namespace
// of its own with an empty /proc; the test reads the real one.
TEST_F(Commit, UpgradeCompletesWithoutProc) {
  const std::string hide = "mount -t tmpfs none /proc && exec \"$0\" \"$@\"";
  std::vector<std::string> wrapper;
  for (std::vector<std::string> unshare :
       {std::vector<std::string>{"unshare", "--mount", "--propagation", "private"},
        {"unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"}}) {
    unshare.insert(unshare.end(), {"sh", "-c", hide});
    std::vector<std::string> probe = unshare;
    probe.insert(probe.end(), {"test", "!", "-e", "/proc/self"});
    if (RunProgram({.argv = probe}).exitCode == 0) {
      wrapper = unshare;
      break;
    }
  }
  if (wrapper.empty()) GTEST_SKIP() << "no mount namespace of its own to run the installer in";
  ASSERT_TRUE(RefuseLinkingByDescriptor()) << strerror(errno);
  const std::string target = temp / "tw";
  fs::create_directories(target);
  for (const char* name : {"TW.EXE", "TW01.151"}) WriteFile(target + "/" + name, "old");

  wrapper.push_back(start + "/TW152OS2.EXE");
  ExpectCleanUpgrade(target, wrapper);
}

// A probe file left in the target: a read-only one refuses the directory
// (the message line, the file kept, the screen stays); a writable one is
// replaced and gone after the probe, and the install runs.
TEST_F(Commit, StaleProbeFile) {
  const struct {
    const char* what;
    int mode;
    bool refused;
  } cases[] = {{"read-only", 0444, true}, {"writable", 0644, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = temp / c.what;
    const std::string probe = target + "/TE$T.$$$";
    fs::create_directories(target);
    WriteFile(probe, "stale");
    chmod(probe.c_str(), c.mode);
    fs::remove(start + "/TARNWIK.INS");  // the field starts empty

    Launch();
    RunTo(target);
    if (c.refused) {
      const std::string message = "ERROR: \"" + Upper(target) + "\" cannot be created";
      ASSERT_TRUE(session.WaitForTextAt(21, 5, message)) << session.ScreenDump();
      EXPECT_TRUE(session.ScreenContains("DIRECTORY TO INSTALL TARNWICK"));
      EXPECT_EQ(ReadFile(probe), "stale");
      EXPECT_EQ(FileMode(probe), 0444);
      session.Send(keys::kEsc);
      EXPECT_EQ(session.WaitExit(), 0);
      EXPECT_FALSE(FileExists(target + "/TW.EXE"));
    } else {
      ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
      EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));
      ExpectInstalled(target);
    }
  }
}

// Two installers aimed at one directory, released on the install-directory
// screen in the same instant: one installs, the other says in one line
// that the directory is in use and ends with exit code 200. Either way the
// directory ends as one clean run leaves it.
TEST_F(Commit, TwoInstallersAtOnceOneInstallsTheOtherRefuses) {
  constexpr int kPairs = 20;
  int refused = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const std::string target = temp / ("tw" + std::to_string(pair));
    fs::create_directories(target);
    std::unique_ptr<PtySession> sessions[2] = {std::make_unique<PtySession>(),
                                               std::make_unique<PtySession>()};
    for (auto& s : sessions) {
      ASSERT_TRUE(s->Start({.argv = {start + "/TW152OS2.EXE"}, .workDir = start}));
      ASSERT_TRUE(s->WaitForText("Quorvale Edition")) << s->ScreenDump();
      s->Send(" ");
      ASSERT_TRUE(s->WaitForText("SOFTWARE LICENSE AGREEMENT")) << s->ScreenDump();
      s->Send("agree\r");
      ASSERT_TRUE(s->WaitForText("DIRECTORY CONTAINING RELEASE")) << s->ScreenDump();
      s->Send(keys::kEsc);
      ASSERT_TRUE(s->WaitForText("DIRECTORY TO INSTALL TARNWICK")) << s->ScreenDump();
      s->Send(target);
      ASSERT_TRUE(s->WaitForText(target)) << s->ScreenDump();
    }
    sessions[0]->Send(keys::kF10);
    sessions[1]->Send(keys::kF10);
    int codes[2];
    for (int i = 0; i < 2; ++i) codes[i] = sessions[i]->WaitExit(15000);
    const int loser = codes[0] == 0 ? 1 : 0;
    ASSERT_EQ(codes[1 - loser], 0) << sessions[1 - loser]->ScreenDump();
    if (codes[loser] == 0) continue;  // it came after the other had finished
    ++refused;
    EXPECT_EQ(codes[loser], 200);
    // One line at the top of a cleared screen (two rows for a long path).
    std::string line =
        "Another Tarnwick installation is running in " + fs::canonical(target).string();
    line.resize(160, ' ');
    EXPECT_EQ(sessions[loser]->Row(0) + sessions[loser]->Row(1), line)
        << sessions[loser]->ScreenDump();
    EXPECT_EQ(sessions[loser]->Row(2), std::string(80, ' '));
    EXPECT_TRUE(sessions[loser]->CursorVisible());
    ExpectInstalled(target);
    EXPECT_EQ(HiddenNames(target), std::vector<std::string>{});
    EXPECT_FALSE(FileExists(target + "/TE$T.$$$"));
  }
  EXPECT_EQ(refused, kPairs) << "released together, every pair met";
}

// A directory that accepted the probe but cannot be entered (an I/O
// error, injected by strace) ends the run where it stands: one line, exit
// code 200, and nothing installed anywhere, the start directory included.
TEST_F(Commit, TargetThatCannotBeEnteredEndsTheRun) {
  if (RunProgram({.argv = {"strace", "-qq", "-o", "/dev/null", "true"}}).exitCode != 0)
    GTEST_SKIP() << "strace cannot trace a program here (ptrace refused)";
  const std::string target = temp / "tw";
  fs::create_directories(target);
  LaunchWith({.argv = {"strace", "-qq", "-o", "/dev/null", "-e", "inject=chdir:error=EIO",
                       start + "/TW152OS2.EXE"}});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  std::string line = "Unable to enter " + Upper(target);
  line.resize(80, ' ');
  EXPECT_EQ(session.Row(0), line) << session.ScreenDump();
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_FALSE(FileExists(start + "/TW.EXE"));
  EXPECT_TRUE(fs::is_empty(target));
}

// The number of the call of `call` in a log that strace wrote of one
// process: the last whose line holds `match` before the first line that
// holds `before`, counted among all calls of `call`. 0 when there is none.
long CallNumber(const std::string& log, const std::string& call, const std::string& match,
                const std::string& before) {
  std::istringstream in(ReadFile(log));
  long count = 0, chosen = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(before) != std::string::npos) return chosen;
    if (!line.starts_with(call + "(")) continue;
    ++count;
    if (line.find(match) != std::string::npos) chosen = count;
  }
  return 0;
}

// A read that fails inside the commit, or in the searches that decide what
// it does, never passes for a name that is not there. Each row fails one
// call of a clean upgrade (an I/O error, injected by strace at the same
// call of the same run) and expects the run's last line with exit code 200,
// the record kept where the old installation had begun to change and the
// target as it was otherwise; one more run then completes the upgrade.
struct ReadFault {
  const char* what;
  const char* call;    // the call failed, and the one it is picked from:
  const char* match;   // the last whose line holds this
  const char* before;  // before the first line of the run that holds this
  const char* line;    // the run's last line; "DIR" stands for the target as typed
  bool recorded;       // the record is left behind
};

const ReadFault kReadFaults[] = {
    {"the directory opened to look TW.EXE up before its rename", "openat", "\".\"",
     "\".tw-stage.TW.EXE\", AT_FDCWD, \"TW.EXE\"", "Unable to write TW.EXE", true},
    {"the directory read in the search for old overlays", "getdents64", "", "unlink(\"TW01.151\")",
     "Unable to read DIR", true},
    {"the old TW.EXE found by the search that makes the run an upgrade", "newfstatat",
     "\"./TW.EXE\"", "\".tw-commit\"", "Unable to read DIR", false},
    {"the directory opened to look up a record an interrupted run left", "openat", "\".\"",
     "openat(AT_FDCWD, \".tw-commit\"", "Unable to read .tw-commit", false},
};

TEST_F(Commit, ReadErrorsEndTheRunAndTheNextRunCompletes) {
  if (RunProgram({.argv = {"strace", "-qq", "-o", "/dev/null", "true"}}).exitCode != 0)
    GTEST_SKIP() << "strace cannot trace a program here (ptrace refused)";
  auto prepare = [&](const std::string& target) {
    fs::create_directories(target);
    for (const char* name : {"TW.EXE", "TW01.151"}) WriteFile(target + "/" + name, "old");
  };
  // The clean run whose calls the rows count; the targets' names are all
  // as long, and every run finds a state file where it starts, so every run
  // makes the same calls up to the failed one.
  const std::string log = temp / "clean.log";
  WriteFile(start + "/TARNWIK.INS", "");
  prepare(temp / "t0");
  ExpectCleanUpgrade(temp / "t0", {"strace", "-qq", "-o", log, start + "/TW152OS2.EXE"});

  int row = 0;
  for (const ReadFault& fault : kReadFaults) {
    SCOPED_TRACE(fault.what);
    const std::string target = temp / ("t" + std::to_string(++row));
    prepare(target);
    const long number = CallNumber(log, fault.call, fault.match, fault.before);
    ASSERT_GT(number, 0) << "no such call in " << log;
    const auto before = Snapshot(target);

    LaunchWith(
        {.argv = {"strace", "-qq", "-o", "/dev/null", "-e",
                  "inject=" + std::string(fault.call) + ":error=EIO:when=" + std::to_string(number),
                  start + "/TW152OS2.EXE"},
         .setEnv = {{"COMSPEC", temp / "no-such-shell"}}});
    RunTo(target);
    EXPECT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
    std::string line = fault.line;
    if (const size_t at = line.find("DIR"); at != std::string::npos)
      line.replace(at, 3, Upper(target));
    EXPECT_TRUE(session.ScreenContains(line)) << session.ScreenDump();
    EXPECT_FALSE(session.ScreenContains("complete")) << session.ScreenDump();
    if (fault.recorded)
      EXPECT_TRUE(FileExists(target + "/.tw-commit"));
    else
      EXPECT_EQ(Snapshot(target), before);

    ExpectCleanUpgrade(target);
  }
}

// A target whose entries cannot be read (mode 0311) cannot be searched:
// an old installation there would pass for none, and be overwritten without
// its export or the removal of its old files. The run ends as for a target
// that cannot be entered, the old installation as it was. Root reads any
// directory, so as root the installer runs as the user nobody.
TEST_F(Commit, UnreadableTargetIsNotEntered) {
  std::vector<std::string> argv;
  const std::string target = temp / "tw";
  fs::create_directories(target);
  for (const char* name : {"TW.EXE", "TW01.151"}) WriteFile(target + "/" + name, "old");
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
      GTEST_SKIP() << "root reads any directory, and there is no user nobody to run as";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    argv = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            "--clear-groups", "--"};
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    for (const auto& e : fs::recursive_directory_iterator(temp.path()))
      ASSERT_EQ(lchown(e.path().c_str(), uid, gid), 0) << e.path();
    std::vector<std::string> probe = argv;
    probe.insert(probe.end(), {"test", "-w", start + "/TW152OS2.EXE"});
    if (RunProgram({.argv = probe}).exitCode != 0)
      GTEST_SKIP() << "root reads any directory, and nobody cannot reach " << start << " here";
  }
  argv.push_back(start + "/TW152OS2.EXE");
  const auto before = Snapshot(target);
  ASSERT_EQ(chmod(target.c_str(), 0311), 0);

  LaunchWith({.argv = argv});
  RunTo(target);
  ASSERT_EQ(session.WaitExit(15000), 200) << session.ScreenDump();
  std::string line = "Unable to enter " + Upper(target);
  line.resize(80, ' ');
  EXPECT_EQ(session.Row(0), line) << session.ScreenDump();
  chmod(target.c_str(), 0755);
  EXPECT_EQ(Snapshot(target), before);
}

// The run must not reach outside the target through anything planted
// there: each row makes `name` in an old installation (TW.EXE, TW01.151,
// where the row made no other) and, where it needs one, a file in a
// directory beside it. A row either completes the upgrade, the planted
// thing gone from the target, or ends with its line and exit code 200 with
// the target as it was (no record that would stop every later run too).
// Outside, no file changes its bytes, date or mode, and nothing waits on a
// FIFO.
struct Planted {
  const char* what;
  const char* name;
  std::function<void(const std::string& path, const std::string& outside)> make;
  const char* refusal;  // nullptr: the upgrade completes
};

const Planted kPlanted[] = {
    {"a read-only old overlay hard-linked to a file outside", "TW01.151",
     [](const std::string& p, const std::string& o) {
       WriteFile(o, "outside");
       chmod(o.c_str(), 0444);
       ASSERT_EQ(link(o.c_str(), p.c_str()), 0);
     },
     nullptr},
    {"TW.EXE hard-linked to a file outside", "TW.EXE",
     [](const std::string& p, const std::string& o) {
       WriteFile(o, "outside");
       ASSERT_EQ(link(o.c_str(), p.c_str()), 0);
     },
     nullptr},
    {"the state file hard-linked to a file outside", "TARNWIK.INS",
     [](const std::string& p, const std::string& o) {
       WriteFile(o, "outside");
       ASSERT_EQ(link(o.c_str(), p.c_str()), 0);
     },
     nullptr},
    {"a staging name linked to a file outside", ".tw-stage.TW.EXE",
     [](const std::string& p, const std::string& o) {
       WriteFile(o, "outside");
       fs::create_symlink(o, p);
     },
     nullptr},
    {"the record linked to a record outside", ".tw-commit",
     [](const std::string& p, const std::string& o) {
       WriteFile(o, "1.52 upgrade\n");
       fs::create_symlink(o, p);
     },
     nullptr},
    {"a read-only record", ".tw-commit",
     [](const std::string& p, const std::string&) {
       WriteFile(p, "1.52 upgrade\n");
       chmod(p.c_str(), 0444);
     },
     nullptr},
    {"a record of another release", ".tw-commit",
     [](const std::string& p, const std::string&) { WriteFile(p, "1.51 upgrade\n"); }, nullptr},
    {"a directory under a staging name", ".tw-stage.TW.EXE",
     [](const std::string& p, const std::string&) { kDirectory.make(p); },
     "Unable to write TW.EXE"},
    {"a FIFO as the record", ".tw-commit",
     [](const std::string& p, const std::string&) { kFifo.make(p); }, "Unable to write .tw-commit"},
    {"a FIFO under a release name", "TWHELP.TXT",
     [](const std::string& p, const std::string&) { kFifo.make(p); }, "Unable to write TWHELP.TXT"},
};

TEST_F(Commit, NothingPlantedInTheTargetReachesOutside) {
  for (const Planted& row : kPlanted) {
    SCOPED_TRACE(row.what);
    const std::string target = temp / "tw";
    const std::string outside = temp / "outside";
    fs::remove_all(target);
    fs::remove_all(outside);
    fs::create_directories(target);
    fs::create_directories(outside);
    row.make(target + "/" + row.name, outside + "/file");
    for (const char* name : {"TW.EXE", "TW01.151"})
      if (!fs::exists(target + "/" + name)) WriteFile(target + "/" + name, "old");
    auto outsideState = [&] {
      std::map<std::string, PathState> states;
      for (const auto& e : fs::directory_iterator(outside)) states[e.path()] = StateOf(e.path());
      return states;
    };
    const auto outsideBefore = outsideState();
    fs::remove(start + "/TARNWIK.INS");  // the field starts empty

    if (row.refusal == nullptr)
      ExpectCleanUpgrade(target);
    else
      ExpectRefusedUpgrade(target, row.refusal);
    EXPECT_EQ(outsideState(), outsideBefore);
  }
}

// Sets (on) or clears the file attribute flags (FS_IMMUTABLE_FL and the
// like) of path. False, with errno set, when they cannot be changed.
bool SetFileFlags(const std::string& path, int flags, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int now = 0;
  bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  now = on ? now | flags : now & ~flags;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  const int saved = errno;
  if (fd >= 0) close(fd);
  errno = saved;
  return done;
}

// Old files that cannot be deleted, immutable or append-only. One that
// carries no release name stays where it is, and the upgrade completes
// around it: the new files never need its name. One under a release name
// could take no new file, as no rename goes over it: the run finds it
// before the record, names it, and leaves the target as it was.
struct Undeletable {
  const char* what;
  const char* name;
  int flag;
  const char* refusal;  // nullptr: the upgrade completes
};

const Undeletable kUndeletable[] = {
    {"an immutable old program file", "TWMAILER.EXE", FS_IMMUTABLE_FL, nullptr},
    {"an immutable old overlay", "TW03.151", FS_IMMUTABLE_FL, nullptr},
    {"an append-only old overlay", "TW05.151", FS_APPEND_FL, nullptr},
    {"an immutable old TW.EXE", "TW.EXE", FS_IMMUTABLE_FL, "Unable to write TW.EXE"},
    {"an append-only read-only old overlay under a release name", "TW03.152", FS_APPEND_FL,
     "Unable to write TW03.152"},
};

TEST_F(Commit, OldFilesThatCannotBeDeleted) {
  const std::string probe = temp / "probe";
  WriteFile(probe, "");
  if (!SetFileFlags(probe, FS_IMMUTABLE_FL, true))
    GTEST_SKIP() << "cannot make a file immutable here (" << strerror(errno)
                 << "): it takes root and a filesystem with file attributes";
  SetFileFlags(probe, FS_IMMUTABLE_FL, false);
  for (const Undeletable& row : kUndeletable) {
    SCOPED_TRACE(row.what);
    const std::string target = temp / "tw";
    const std::string path = target + "/" + row.name;
    fs::remove_all(target);
    fs::create_directories(target);
    for (const char* name : {"TW.EXE", "TW01.151", row.name}) WriteFile(target + "/" + name, "old");
    if (std::string(row.name) == "TW03.152") chmod(path.c_str(), 0444);
    ASSERT_TRUE(SetFileFlags(path, row.flag, true)) << strerror(errno);
    struct Unfix {
      const std::string& path;
      int flag;
      ~Unfix() { SetFileFlags(path, flag, false); }
    } unfix{path, row.flag};

    if (row.refusal == nullptr) {
      ExpectCleanUpgrade(target);
      EXPECT_EQ(ReadFile(path), "old");
    } else {
      ExpectRefusedUpgrade(target, row.refusal);
    }
  }
}

// What a run that stopped inside its commit leaves: the record, some new
// files in place, a staging file and, on an upgrade, the old program files
// partly gone. The next run into the directory completes that install in
// the record's mode, to the clean result: an upgrade without exporting
// again with a program that may already be the new one; a fresh install as
// fresh, with its own closing line, though the new TW.EXE already in place
// would make it look like an upgrade.
struct InterruptedRun {
  const char* mode;
  const char* record;
  std::vector<const char*> left;    // old files the run had not yet removed
  std::vector<const char*> placed;  // new files already in place
  const char* status;               // the progress screen's status line
  const char* closing;              // the closing line's start
};

const InterruptedRun kInterruptedRuns[] = {
    {"upgrade",
     "1.52 upgrade\n",
     {"TWMAILER.EXE", "TW01.151", "TW05.151", "DATABASE.DAT"},
     {"TWUTIL.EXE"},
     "The software is being upgraded to version 1.52.",
     "Upgrade to 1.52 is complete."},
    {"fresh install",
     "1.52 fresh\n",
     {"DATABASE.DAT"},
     {"TW.EXE", "TWUTIL.EXE"},
     "The software is being installed.",
     "Installation of 1.52 is complete."},
};

TEST_F(Commit, InterruptedCommitIsCompletedByTheNextRun) {
  for (const InterruptedRun& run : kInterruptedRuns) {
    SCOPED_TRACE(run.mode);
    const std::string target = temp / "tw";
    const std::string log = temp / "commands.log";
    fs::remove_all(target);
    fs::create_directories(target);
    for (const char* name : run.left) WriteFile(target + "/" + name, "old");
    for (const char* name : run.placed)
      fs::copy_file(Release().releaseDir + "/" + name, target + "/" + name);
    WriteFile(target + "/.tw-stage.TW02.152", "part");
    WriteFile(target + "/.tw-commit", run.record);
    WriteFile(target + "/TW", "#!/bin/sh\necho \"TW $*\" >> '" + log + "'\n");
    chmod((target + "/TW").c_str(), 0755);

    Launch({}, {"COMSPEC"});
    RunTo(target);
    ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
    EXPECT_TRUE(session.ScreenContains(run.status)) << session.ScreenDump();
    EXPECT_TRUE(session.ScreenContains(run.closing)) << session.ScreenDump();
    EXPECT_FALSE(FileExists(log)) << "no export";
    ExpectInstalled(target);
    for (const char* gone : run.left) EXPECT_FALSE(FileExists(target + "/" + gone)) << gone;
    EXPECT_EQ(HiddenNames(target), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace twtest
