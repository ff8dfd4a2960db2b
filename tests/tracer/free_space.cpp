/*
 * Makes a successful statfs or fstatfs report a chosen number of free bytes by rewriting its
 * answer in the traced process's memory. The settings are read from the environment once, into
 * file-level variables; until then the other functions answer no or return at once. The entry only
 * asks to see the exit, because the kernel fills in the structure during the call and would
 * overwrite an earlier change.
 */
#include "tracer/free_space.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "tracer/tracee.h"

namespace twtrace {
namespace {

bool faking = false;
unsigned long long freeBytes = 0;
std::string under;     // empty: everywhere
std::string ifExists;  // empty: always

// Whether the figure applies to what the call asked about (the directory
// itself or anything below it).
bool Covers(const Call& call) {
  if (under.empty()) return true;
  char real[PATH_MAX], root[PATH_MAX];
  const std::string asked = call.spec->number == SYS_fstatfs
                                ? FdPath(call.pid, call.Fd(0))
                                : Reach(call.pid, AT_FDCWD, ReadText(call.pid, call.args[0]));
  // Both sides are resolved so that symlinks and ".." cannot make one directory look like two; a
  // path that does not resolve counts as not covered.
  if (realpath(asked.c_str(), real) == nullptr || realpath(under.c_str(), root) == nullptr)
    return false;
  const size_t n = strlen(root);
  // The character after the prefix must end the name or start a component: with root /tmp/a,
  // /tmp/a/b matches and /tmp/ab does not.
  return strncmp(real, root, n) == 0 && (real[n] == 0 || real[n] == '/');
}

}  // namespace

void SetUpFreeSpace() {
  const char* bytes = getenv("TWTEST_FREE_BYTES");
  if (bytes == nullptr || *bytes == 0) return;
  faking = true;
  freeBytes = strtoull(bytes, nullptr, 10);
  if (const char* dir = getenv("TWTEST_FREE_UNDER")) under = dir;
  if (const char* made = getenv("TWTEST_FREE_IF_EXISTS")) ifExists = made;
}

bool FakingFreeSpace() {
  return faking;
}

bool FreeSpaceWants(const TracedCall& call) {
  return faking && ReportsFreeSpace(call);
}

bool FreeSpaceEntry(const Call& call) {
  return faking && ReportsFreeSpace(*call.spec);
}

// Blocks of one byte each, so that any figure can be given exactly.
void FreeSpaceExit(const Call& call, long result) {
  if (!faking || result != 0 || !ReportsFreeSpace(*call.spec)) return;
  // Tested anew at each exit, so the figure can start or stop applying during a run.
  if (!ifExists.empty() && access(ifExists.c_str(), F_OK) != 0) return;
  if (!Covers(call)) return;
  struct statfs fs;
  if (!ReadMemory(call.pid, call.args[1], &fs, sizeof fs)) return;
  fs.f_bsize = fs.f_frsize = 1;
  fs.f_bavail = fs.f_bfree = freeBytes;
  // The total is raised when needed, so that it never falls below the free count.
  if (fs.f_blocks < freeBytes) fs.f_blocks = freeBytes;
  WriteMemory(call.pid, call.args[1], &fs, sizeof fs);
}

}  // namespace twtrace
