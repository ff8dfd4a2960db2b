#include "common/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twtool {

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd_ < 0) error_ = errno;
  created_ = fd_ >= 0;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (created_ && !committed_) unlink(temp_.c_str());
}

bool OutputFile::Fail() {
  error_ = errno;
  return false;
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
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0 || rename(temp_.c_str(), path_.c_str()) != 0) return Fail();
  committed_ = true;
  // The rename itself on disk. Past the rename the new file is in place, so
  // a failure here is still reported, though nothing is undone.
  const int dir = open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail();
  const bool synced = fsync(dir) == 0 || errno == EINVAL;  // some filesystems cannot
  if (!synced) error_ = errno;
  close(dir);
  return synced;
}

}  // namespace twtool
