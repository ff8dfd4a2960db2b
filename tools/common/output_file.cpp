#include "common/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/tool_cli.h"

namespace twtool {

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Six letters or digits drawn at random, as mkstemp draws them.
bool RandomSuffix(char* out) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
  for (size_t i = 0; i < sizeof bytes; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
  return true;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
  // Without a name, a kill before Commit leaves nothing to clean up. The name
  // is given later through /proc, so without /proc the file gets one now.
  fd_ = open(DirectoryOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    struct stat st;
    unnamed_ = stat(ProcPath(fd_).c_str(), &st) == 0;
    if (unnamed_) return;
    close(fd_);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error_ = errno;
    return;
  }
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd_ < 0) error_ = errno;
  created_ = fd_ >= 0;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (created_ && !committed_) unlink(temp_.c_str());
}

std::string OutputFile::WriteError() const {
  return CannotError("write", path_, error_ != 0 ? error_ : EIO);
}

bool OutputFile::Fail() {
  error_ = errno;
  return false;
}

bool OutputFile::LinkUnnamed() {
  const std::string proc = ProcPath(fd_);
  char* const suffix = temp_.data() + temp_.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!RandomSuffix(suffix)) return Fail();
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      unnamed_ = false;
      created_ = true;
      return true;
    }
    if (errno != EEXIST) return Fail();
  }
  return Fail();  // EEXIST: every name tried was taken
}

bool OutputFile::SetTime(const struct timespec& time) {
  const struct timespec times[2] = {time, time};
  return futimens(fd_, times) == 0 || Fail();
}

bool OutputFile::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return Fail();
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::WriteAt(off_t offset, const void* data, size_t count) {
  if (lseek(fd_, offset, SEEK_SET) != offset) return Fail();
  return Write(data, count);
}

bool OutputFile::Commit(mode_t mode, uid_t owner, gid_t group) {
  if (fd_ < 0) return false;
  // The owner first: a change of owner clears the set-id bits.
  if (owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) {
    if (fchown(fd_, owner, group) != 0 && fchown(fd_, static_cast<uid_t>(-1), group) != 0) {
      // Not ours to give away: the new file stays the tool user's.
    }
  }
  if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) return Fail();
  // The name and the rename back to back: the temporary name lives only
  // between them. The file is on disk already, so it closes after.
  if (unnamed_ && !LinkUnnamed()) return false;
  if (rename(temp_.c_str(), path_.c_str()) != 0) return Fail();
  committed_ = true;
  // Past the rename the new file is in place, so a failure from here on is
  // still reported, though nothing is undone.
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail();
  // The rename itself on disk.
  const int dir = open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail();
  const bool synced = fsync(dir) == 0 || errno == EINVAL;  // some filesystems cannot
  if (!synced) error_ = errno;
  close(dir);
  return synced;
}

}  // namespace twtool
