// A file a tool writes in place of another: written under a temporary name
// beside it and renamed over it only when complete and on disk, so that a
// refusal, a failure or a kill at any moment leaves the old file (or no
// file) under the name, never a part of the new one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace twtool {

class OutputFile {
 public:
  // Creates the temporary beside path: a new name (O_EXCL), so that nothing
  // planted under it, a link included, is ever followed or overwritten.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // removes the temporary unless Commit renamed it
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of the failed step

  bool Write(const void* data, size_t count);
  bool WriteAt(off_t offset, const void* data, size_t count);

  // Gives the file its permission bits (and, where allowed, the owner and
  // group given; -1 keeps the tool's own), flushes it to disk, renames it to
  // path and flushes the directory, so that after a crash of the machine
  // the name holds the old file or the whole new one.
  bool Commit(mode_t mode, uid_t owner = static_cast<uid_t>(-1),
              gid_t group = static_cast<gid_t>(-1));

 private:
  bool Fail();  // records errno; false

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;    // the temporary exists
  bool committed_ = false;  // and was renamed to path
};

}  // namespace twtool
