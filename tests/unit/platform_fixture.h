// A fresh temporary directory as the current directory, for the tests of
// the platform services, which work on real files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness/temp_files.h"

namespace platform_test {

namespace fs = std::filesystem;

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

inline std::string Slurp(const std::string& path) {
  return twtest::ReadFile(path);
}

inline void Put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

// The platform services work in the current directory: each test runs in
// its own temporary one.
class TempCwdTest : public twtest::TempDirTest {
 protected:
  void SetUp() override {
    EnterTemp();
    dir_ = temp.path();
  }

  std::string dir_;
};

}  // namespace platform_test
