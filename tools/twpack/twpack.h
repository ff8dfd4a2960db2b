// twpack: builds, lists, verifies and unpacks installer files. The layout,
// key positions and scramble come from the installer's own sources
// (payload/release_layout.h), so the tool and the installer cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Exit codes of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // refused, malformed input or an I/O error
constexpr int kExitUsage = 2;

// The part of an installer file the header describes: its length and its
// first 46403 bytes with the header unscrambled.
struct InstallerStart {
  uint64_t length = 0;
  std::vector<uint8_t> bytes;  // kFirstEntryOffset bytes
  const uint8_t* header() const;
};

// Reads the start of `path`. On failure returns false with a message in
// `error` (missing, not a regular file, shorter than the image area and header).
bool ReadInstallerStart(const std::string& path, InstallerStart& out, std::string& error);

// The first layout rule the file breaks, in words; empty when well formed.
std::string FirstViolation(const InstallerStart& file);

// A printable form of EntryName[n] for listings.
std::string HeaderEntryName(const uint8_t* header, int n);

// Writes "twpack: <message>" to standard error and returns kExitFailed.
int Fail(const std::string& message);

int RunPack(const std::string& image, const std::string& releaseDir, const std::string& output);
int RunList(const std::string& installer);
int RunVerify(const std::string& installer);
int RunExtract(const std::string& installer, const std::string& dir);
