// Temporary directories and small file helpers for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace twtest {

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object goes away. Its name holds digits only, so that the upper-cased
// path (as the installer types it) names this directory and no other test's
// directory that differs from it only in case.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Gives each test its own temporary directory: `temp / "FILE.TXT"`. The
// tests of code that works in the current directory call EnterTemp() first;
// the directory and the umask as found come back after the test.
class TempDirTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Makes the temporary directory the current one, with umask 022.
  void EnterTemp();
  // A name inside the temporary directory.
  std::string At(std::string_view name) const { return temp / name; }

  TempDir temp;

 private:
  std::string oldCwd_;
  int oldUmask_ = -1;
};

// While it lives, files this process writes stop growing at `bytes`: writes
// past the limit come up short, as on a full disk (SIGXFSZ is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t oldCur_, oldMax_;
  void (*oldHandler_)(int);
};

// Whole file contents; empty when the file cannot be read.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
// Last-modification time in seconds since the epoch; -1 when missing.
int64_t FileMtime(const std::string& path);
bool SetFileMtime(const std::string& path, int64_t seconds);
// 1 March 1993, 17:00:00 local time, the date every installed file carries,
// as seconds since the epoch.
int64_t ReleaseTime();
// Mode bits (st_mode & 07777); -1 when missing.
int FileMode(const std::string& path);

}  // namespace twtest
