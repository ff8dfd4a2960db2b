// twpack verify-install: the 19 release files in an installed directory
// against the installer file's entries, reported in the manner of rpm -V.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "common/input_file.h"
#include "payload/release_layout.h"
#include "twpack.h"

namespace {
constexpr size_t kChunk = 1 << 16;

// The names in dir by their upper-case form. Where several spellings share
// one, the installer takes the exact release name, else the byte-wise
// smallest: so does this.
bool ListDir(const std::string& dir, std::map<std::string, std::string>& names,
             std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    error = twtool::PathError(dir, errno);
    return false;
  }
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const std::string key = Upper(name);
    auto it = names.find(key);
    if (it == names.end() || (it->second != key && (name == key || name < it->second))) {
      names[key] = name;
    }
  }
  closedir(d);
  return true;
}

// Reads up to count bytes, fewer only at the end of the file; -1 on an
// error.
ssize_t ReadUpTo(int fd, uint8_t* data, size_t count) {
  size_t have = 0;
  while (have < count) {
    const ssize_t got = read(fd, data + have, count - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

// True when the open file fd holds exactly entry n's bytes. Sets `unread`
// when either side could not be read.
bool SameBytes(twtool::InputFile& installer, const InstallerStart& file, int n, int fd,
               bool& unread) {
  const uint8_t key = EntryKey(file.bytes.data(), n);
  uint64_t offset = HeaderEntryOffset(file.header(), n);
  uint64_t left = HeaderEntrySize(file.header(), n);
  std::vector<uint8_t> want(kChunk), got(kChunk);
  while (left > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
    const ssize_t have = ReadUpTo(fd, got.data(), count);
    unread = have < 0 || !installer.ReadAt(offset, want.data(), count);
    if (unread || static_cast<size_t>(have) != count) return false;
    for (size_t i = 0; i < count; ++i) {
      if ((want[i] ^ key) != got[i]) return false;
    }
    offset += count;
    left -= count;
  }
  const ssize_t past = ReadUpTo(fd, got.data(), 1);  // the file must end with the entry
  unread = past < 0;
  return past == 0;
}

// The flags of one release file: S size, M not a regular file, 5 bytes,
// L a symbolic link (not followed), T date; '.' where it matches, '?' where
// the test could not be made. "missing" when no name matches. Empty when the
// file is the release's. `note` says what stands there instead of a file.
std::string Check(twtool::InputFile& installer, const InstallerStart& file, int n,
                  const std::string& path, bool found, std::string& note) {
  if (!found) return "missing";
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    const ssize_t len = readlink(path.c_str(), target, sizeof target - 1);
    note = " -> " + (len >= 0 ? std::string(target, static_cast<size_t>(len)) : "?");
    return "?.?L?";
  }
  if (!S_ISREG(st.st_mode)) {
    note = S_ISDIR(st.st_mode) ? " (a directory)" : " (not a regular file)";
    return "?M?.?";
  }
  std::string flags = ".....";
  if (static_cast<uint64_t>(st.st_size) != HeaderEntrySize(file.header(), n)) flags[0] = 'S';
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  bool unread = fd < 0;
  if (fd >= 0) {
    if (!SameBytes(installer, file, n, fd, unread)) flags[2] = '5';
    close(fd);
  }
  if (unread) flags[2] = '?';
  if (st.st_mtime != ReleaseFileTime().tv_sec) flags[4] = 'T';
  return flags == "....." ? "" : flags;
}
}  // namespace

namespace {
int Trouble(const std::string& message) {
  Fail(message);
  return kExitTrouble;
}
}  // namespace

int RunVerifyInstall(const std::string& installer, const std::string& dir) {
  InstallerStart file;
  std::string error;
  if (!ReadInstallerStart(installer, file, error)) return Trouble(error);
  if (const std::string violation = FirstViolation(file); !violation.empty()) {
    return Trouble(installer + ": " + violation);
  }
  twtool::InputFile in;
  if (!in.Open(installer)) return Trouble(in.error());
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return Trouble(twtool::PathError(dir, errno));
  if (!S_ISDIR(st.st_mode)) return Trouble(dir + ": not a directory");
  std::map<std::string, std::string> names;
  if (!ListDir(dir, names, error)) return Trouble(error);

  const std::string prefix = dir.back() == '/' ? dir : dir + "/";
  int differing = 0;
  for (int n = 1; n <= kEntryCount; ++n) {
    const auto it = names.find(ReleaseFileName(n));
    const bool found = it != names.end();
    const std::string path = prefix + (found ? it->second : ReleaseFileName(n));
    std::string note;
    const std::string flags = Check(in, file, n, path, found, note);
    if (flags.empty()) continue;
    ++differing;
    std::printf("%-7s  %s%s\n", flags.c_str(), path.c_str(), note.c_str());
  }
  return differing == 0 ? kExitOk : kExitFailed;
}
