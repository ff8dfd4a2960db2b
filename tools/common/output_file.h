// A file a tool writes in place of another: written without a name where
// the filesystem allows (else under a temporary name beside it) and renamed
// over it only when complete and on disk, so that a refusal, a failure or a
// kill at any moment leaves the old file (or no file) under the name, never
// a part of the new one.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>

namespace twtool {

class OutputFile {
 public:
  // Opens the new file in path's directory: one without a name (O_TMPFILE),
  // or where the filesystem has none, a new temporary name (O_EXCL). Nothing
  // planted under a name, a link included, is ever followed or overwritten.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // removes the temporary unless Commit renamed it
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of the failed step
  const std::string& path() const { return path_; }
  // "cannot write PATH: REASON", for the failed step.
  std::string WriteError() const;

  bool Write(const void* data, size_t count);
  bool WriteAt(off_t offset, const void* data, size_t count);

  // Gives the file its modification (and access) time.
  bool SetTime(const struct timespec& time);

  // Gives the file its permission bits (and, where allowed, the owner and
  // group given; -1 keeps the tool's own), flushes it to disk, names it
  // (a file without a name gets a temporary one only now), renames it to
  // path and flushes the directory, so that after a crash of the machine
  // the name holds the old file or the whole new one. Only a kill between
  // the naming and the rename leaves a temporary behind.
  bool Commit(mode_t mode, uid_t owner = static_cast<uid_t>(-1),
              gid_t group = static_cast<gid_t>(-1));

 private:
  bool Fail();         // records errno; false
  bool LinkUnnamed();  // gives the unnamed file the temporary name temp_

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool unnamed_ = false;    // fd_ is an O_TMPFILE file, not yet linked
  bool created_ = false;    // the temporary name exists
  bool committed_ = false;  // and was renamed to path
};

}  // namespace twtool
