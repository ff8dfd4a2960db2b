// twpack: builds, lists, verifies and unpacks installer files. The layout,
// key positions and scramble come from the installer's own sources
// (payload/release_layout.h), so the tool and the installer cannot disagree.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/tool_cli.h"

using twtool::kExitFailed;
using twtool::kExitOk;
// verify-install, as cmp: 1 when the installation differs, 2 when it could
// not be compared.
constexpr int kExitTrouble = 2;

// The part of an installer file the header describes: its length and its
// first 46403 bytes with the header unscrambled.
struct InstallerStart {
  uint64_t length = 0;
  std::vector<uint8_t> bytes;  // kFirstEntryOffset bytes
  const uint8_t* header() const;
};

// Reads the start of `path`. On failure returns false with a message in
// `error`: the file cannot be read, or it is not a Tarnwick installer file
// (shorter than the image area and header, or a header that names none of
// the release files; a damaged installer still names most of them).
bool ReadInstallerStart(const std::string& path, InstallerStart& out, std::string& error);

// The first layout rule the file breaks, in words; empty when well formed.
std::string FirstViolation(const InstallerStart& file);

// The first key byte of 00 among the image bytes at the start of an
// installer file (`start`, at least kKeyBlockEnd bytes): an entry's key or
// a header byte's key, in words; empty when every key is nonzero.
std::string ZeroKeyViolation(const uint8_t* start);

// For a program image given to pack or check-image: "not an installer image"
// when it lacks the key block, else ZeroKeyViolation's finding.
std::string ImageViolation(const uint8_t* start);

// s with a to z upper-cased, as release names are compared.
std::string Upper(std::string s);

// The modification time of every release file the installer writes: the
// release date in local time, converted by the installer's own code.
struct timespec ReleaseFileTime();

// A printable form of EntryName[n] for listings.
std::string HeaderEntryName(const uint8_t* header, int n);

extern const twtool::Tool kTwpack;

// Writes "twpack: <message>" to standard error and returns kExitFailed.
int Fail(const std::string& message);

// Reads a program image into the first 46403 bytes of an installer file:
// the image, zeros behind it, and room for the header. Refuses an image that
// reaches the header, or that is too short to hold the key block.
bool ReadImage(const std::string& image, std::vector<uint8_t>& start, mode_t& mode,
               std::string& error);

int RunCheckImage(const std::string& image);
int RunPack(const std::string& image, const std::string& releaseDir, const std::string& output);
int RunList(const std::string& installer);
int RunVerify(const std::string& installer);
int RunExtract(const std::string& installer, const std::string& dir);
// Compares the 19 release files in dir with the installer's entries: one
// line for each file that differs; kExitFailed when any does, kExitTrouble
// when the installer file or dir cannot be read.
int RunVerifyInstall(const std::string& installer, const std::string& dir);
