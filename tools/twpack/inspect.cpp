// twpack list, verify and extract: reading an installer file back.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/input_file.h"
#include "common/output_file.h"
#include "payload/release_layout.h"
#include "twpack.h"

namespace fs = std::filesystem;

namespace {
bool Load(const std::string& path, InstallerStart& file) {
  std::string error;
  if (ReadInstallerStart(path, file, error)) return true;
  Fail(error);
  return false;
}

// Writes entry n of a well-formed installer into dir, unscrambled, with the
// release date and the mode a new file gets (0666 less the umask), as the
// installer writes it. A file or link already under the name is replaced,
// never written through.
bool ExtractOne(twtool::InputFile& in, const InstallerStart& file, int n, const fs::path& dir,
                mode_t mode) {
  const uint8_t key = EntryKey(file.bytes.data(), n);
  uint64_t offset = HeaderEntryOffset(file.header(), n);
  uint64_t left = HeaderEntrySize(file.header(), n);
  twtool::OutputFile out((dir / ReleaseFileName(n)).string());
  std::vector<char> chunk(1 << 16);
  while (out.ok() && left > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
    if (!in.ReadAt(offset, chunk.data(), count)) return Fail(in.error()), false;
    for (size_t i = 0; i < count; ++i) chunk[i] = static_cast<char>(chunk[i] ^ key);
    if (!out.Write(chunk.data(), count)) break;
    offset += count;
    left -= count;
  }
  if (left > 0 || !out.SetTime(ReleaseFileTime()) || !out.Commit(mode)) {
    return Fail(out.WriteError()), false;
  }
  return true;
}
}  // namespace

int RunList(const std::string& installer) {
  InstallerStart file;
  if (!Load(installer, file)) return kExitFailed;
  const uint8_t* header = file.header();
  const uint64_t total = HeaderTotalSize(header);
  std::printf("TotalSize %llu (%s the file length %llu)\n", static_cast<unsigned long long>(total),
              total == file.length ? "equals" : "differs from",
              static_cast<unsigned long long>(file.length));
  // The key column shows how each entry is stored; a key of 00 means the
  // image has a zero byte at that entry's key position.
  std::printf("%3s  %-12s  %10s  %10s  %3s  %s\n", "n", "name", "size", "offset", "key",
              "header name");
  for (int n = 1; n <= kEntryCount; ++n) {
    const std::string stored = HeaderEntryName(header, n);
    std::printf("%3d  %-12s  %10u  %10u  %02X   %s\n", n, ReleaseFileName(n),
                HeaderEntrySize(header, n), HeaderEntryOffset(header, n),
                EntryKey(file.bytes.data(), n), stored.c_str());
  }
  return kExitOk;
}

int RunVerify(const std::string& installer) {
  InstallerStart file;
  if (!Load(installer, file)) return kExitFailed;
  const std::string violation = FirstViolation(file);
  if (!violation.empty()) return Fail(installer + ": " + violation);
  std::printf("%s: well formed, %llu bytes, 19 entries\n", installer.c_str(),
              static_cast<unsigned long long>(file.length));
  return kExitOk;
}

int RunExtract(const std::string& installer, const std::string& dir) {
  InstallerStart file;
  if (!Load(installer, file)) return kExitFailed;
  const std::string violation = FirstViolation(file);
  if (!violation.empty()) return Fail(installer + ": " + violation + "; nothing extracted");
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir, ec)) && !fs::is_directory(dir, ec))
    return Fail(dir + ": not a directory");
  fs::create_directories(dir, ec);
  if (ec) return Fail(twtool::CannotError("create", dir, ec.value()));
  twtool::InputFile in;
  if (!in.Open(installer)) return Fail(in.error());
  const mode_t mask = umask(0);
  umask(mask);
  for (int n = 1; n <= kEntryCount; ++n) {
    if (!ExtractOne(in, file, n, dir, 0666 & ~mask)) return kExitFailed;
  }
  return kExitOk;
}
