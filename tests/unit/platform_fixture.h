// A fresh temporary directory as the current directory, for the tests of
// the platform services, which work on real files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform_test {

namespace fs = std::filesystem;

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

class TempCwdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Digits only, so that the upper-cased path names this directory and no
    // other test's directory that differs from it only in case.
    static std::atomic<int> serial{0};
    for (int tries = 0; tries < 100 && dir_.empty(); ++tries) {
      std::string candidate =
          "/tmp/tw-platform-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
      if (mkdir(candidate.c_str(), 0700) == 0) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty());
    old_ = fs::current_path();
    fs::current_path(dir_);
    oldMask_ = umask(022);
  }

  void TearDown() override {
    umask(oldMask_);
    fs::current_path(old_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  fs::path old_;
  mode_t oldMask_ = 022;
};

}  // namespace platform_test
