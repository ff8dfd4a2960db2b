// A file a tool reads: only a regular file is accepted, and opening it never
// blocks, so a FIFO, a device or a directory named by mistake is refused with
// a one-line reason instead of hanging or crashing the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twtool {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens path (following symbolic links). On failure error() names the path
  // and what is wrong: "is a directory", "not a regular file", or the
  // system's reason ("No such file or directory", "Permission denied").
  bool Open(const std::string& path);
  uint64_t size() const { return size_; }

  // Reads exactly count bytes from offset; on a short read or an error,
  // returns false with error() set.
  bool ReadAt(uint64_t offset, void* data, size_t count);
  bool ReadAll(std::vector<uint8_t>& bytes);
  // Reads on from where the last Read ended, up to count bytes: returns the
  // bytes read, 0 at the end of the file, -1 on an error (error() set).
  long Read(void* data, size_t count);

  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// "PATH: REASON" for the errno value `error`.
std::string PathError(const std::string& path, int error);

}  // namespace twtool
