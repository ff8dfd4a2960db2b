/*
 * Opens a file for reading, refuses whatever is not a regular file, and notes its size at that
 * moment. ReadAt and ReadAll read by position with pread, so they leave alone the file position
 * that Read advances, and the two ways can be mixed. The descriptor stays open until the
 * destructor closes it, also when Open refused the file after opening it.
 */
#include "input_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace twtool {

std::string PathError(const std::string& path, int error) {
  return path + ": " + (error == EISDIR ? "is a directory" : std::strerror(error));
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const std::string& path) {
  path_ = path;
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of
  // waiting for one. O_NOCTTY: a terminal device never becomes the tool's
  // controlling terminal.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = PathError(path, errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    error_ = PathError(path, errno);
    return false;
  }
  // Opening a directory read-only succeeds, so it has to be caught here.
  if (S_ISDIR(st.st_mode)) {
    error_ = PathError(path, EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = path + ": not a regular file";
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool InputFile::ReadAt(uint64_t offset, void* data, size_t count) {
  auto* bytes = static_cast<char*>(data);
  while (count > 0) {
    // pread may deliver less than asked: if 6 of 10 bytes arrive, the next turn asks for 4 at
    // offset + 6.
    const ssize_t n = pread(fd_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? PathError(path_, errno) : path_ + ": shorter than it was a moment ago";
      return false;
    }
    bytes += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

long InputFile::Read(void* data, size_t count) {
  for (;;) {
    const ssize_t n = read(fd_, data, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    error_ = PathError(path_, errno);
    return -1;
  }
}

bool InputFile::ReadAll(std::vector<uint8_t>& bytes) {
  // The size noted by Open decides how much is read; bytes appended since are left out.
  bytes.resize(static_cast<size_t>(size_));
  return ReadAt(0, bytes.data(), bytes.size());
}

}  // namespace twtool
