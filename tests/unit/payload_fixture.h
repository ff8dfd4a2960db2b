// Installer files built in memory for the payload tests, and a fixture that
// opens one the way the install sequence does, with a fresh target directory
// as the current directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/temp_files.h"
#include "payload/release_buffer.h"
#include "payload/release_layout.h"
#include "payload/self_check.h"
#include "platform/dos_file.h"
#include "platform/video.h"
#include "run/run_state.h"

namespace payload_test {

// Deterministic bytes, different for every seed.
inline std::string Bytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// An installer file: a pseudo-random image of `imageSize` bytes (every key
// byte nonzero, so scrambling shows), the zero gap, the header and the
// entries, packed by the installer's own layout rules.
inline std::vector<uint8_t> BuildInstaller(const std::vector<std::string>& entries,
                                           size_t imageSize = 8000) {
  const std::string image = Bytes(imageSize, 99);
  std::vector<uint8_t> file(image.begin(), image.end());
  file.resize(kFirstEntryOffset, 0);
  for (int n = 1; n <= kEntryCount; ++n) {
    uint8_t& key = file[EntryKeyPosition(n)];
    if (key == 0) key = static_cast<uint8_t>(0x40 + n);
  }
  uint8_t* header = file.data() + kHeaderOffset;
  uint32_t offset = kFirstEntryOffset;
  for (int n = 1; n <= kEntryCount; ++n) {
    const std::string& entry = entries[n - 1];
    WriteEntryName(header, n, ReleaseFileName(n));
    WriteLE32(header + EntrySizeField(n), static_cast<uint32_t>(entry.size()));
    WriteLE32(header + EntryOffsetField(n), offset);
    offset += static_cast<uint32_t>(entry.size());
  }
  WriteLE32(header + kTotalSizeField, offset);
  for (int n = 1; n <= kEntryCount; ++n) {
    const uint8_t key = EntryKey(file.data(), n);
    for (char c : entries[n - 1]) file.push_back(static_cast<uint8_t>(c) ^ key);
  }
  ScrambleHeader(file.data());
  return file;
}

// Nineteen entries of the given sizes, each with its own content.
inline std::vector<std::string> Entries(const std::vector<size_t>& sizes) {
  std::vector<std::string> entries;
  for (size_t i = 0; i < sizes.size(); ++i) entries.push_back(Bytes(sizes[i], 1000 + i));
  return entries;
}

// Rewrites one stored 32-bit header field of a packed file (the stored
// bytes are scrambled, so unscramble, change and scramble again).
inline void PatchHeader(std::vector<uint8_t>& file, int field, uint32_t value) {
  ScrambleHeader(file.data());
  WriteLE32(file.data() + kHeaderOffset + field, value);
  ScrambleHeader(file.data());
}

inline std::string AsString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Each test runs in TARGET, a fresh directory, with the installer file
// INSTALL.BIN beside it.
class PayloadTest : public twtest::TempDirTest {
 protected:
  void SetUp() override {
    EnterTemp();
    target_ = temp / "TARGET";
    std::filesystem::create_directory(target_);
    std::filesystem::current_path(target_);
    std::memset(VideoMemory, 0, sizeof VideoMemory);
  }
  void TearDown() override {
    if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
    ReleaseHandle = -1;
    TempDirTest::TearDown();
  }

  std::string InstallerPath() const { return temp / "INSTALL.BIN"; }
  std::string Target(const std::string& name) const { return target_ + "/" + name; }

  // Writes the installer file and opens it as the install sequence does:
  // open, size from the directory entry, self-check, progress counters.
  void Open(const std::vector<uint8_t>& file) {
    ASSERT_TRUE(twtest::WriteFile(InstallerPath(), AsString(file)));
    ReleaseHandle = DosOpen(InstallerPath().c_str());
    InstallerSize = static_cast<int32_t>(file.size());
    ASSERT_GE(ReleaseHandle, 0);
    VerifyReleaseFile();
    StartProgressCounters();
  }

 private:
  std::string target_;
};

}  // namespace payload_test
