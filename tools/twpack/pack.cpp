// twpack pack: program image + zero gap + scrambled header + 19 entries.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "common/input_file.h"
#include "common/output_file.h"
#include "payload/release_layout.h"
#include "twpack.h"

namespace fs = std::filesystem;

namespace {
constexpr uint64_t kTotalLimit = uint64_t{1} << 31;  // TotalSize must stay below
constexpr size_t kCopyChunk = 1 << 16;

// The regular file in `dir` called `name` without regard to case. Two
// spellings of it (TW.EXE beside tw.exe) are ambiguous, and refused rather
// than guessed. A match that is not a regular file (a directory, a FIFO) is
// named in the refusal.
bool FindReleaseFile(const fs::path& dir, const std::string& name, fs::path& found,
                     std::string& error) {
  std::error_code ec;
  std::vector<fs::path> matches;
  fs::path irregular;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Only the directory entry is upper-cased here, so `name` must already be in upper case or
    // nothing can match.
    if (Upper(it->path().filename().string()) != name) continue;
    // Kept apart from `ec`: a failed type check on one entry must not look like a failed directory
    // scan, which would end the loop. Such an entry counts as irregular.
    std::error_code statError;
    if (fs::is_regular_file(it->path(), statError)) {
      matches.push_back(it->path());
    } else {
      irregular = it->path();
    }
  }
  if (ec) {
    error = dir.string() + ": " + ec.message();
  } else if (matches.empty() && !irregular.empty()) {
    // An irregular match is reported only when no regular file matched; beside a regular one it is
    // ignored.
    error = irregular.string() + ": not a regular file";
  } else if (matches.empty()) {
    error = "release file " + name + " not found in " + dir.string();
  } else if (matches.size() > 1) {
    // Directory order is unspecified, so sorting makes the refusal name the same two spellings
    // each time.
    std::sort(matches.begin(), matches.end());
    error = "release file " + name + " is ambiguous in " + dir.string() + " (" +
            matches[0].filename().string() + ", " + matches[1].filename().string() + ")";
  } else {
    found = matches[0];
    return true;
  }
  return false;
}

}  // namespace

// Accepts sizes from kKeyBlockEnd up to, but not including, kHeaderOffset. On success `start`
// holds kFirstEntryOffset bytes and `mode` the image's permission bits, which RunPack gives to the
// finished installer.
bool ReadImage(const std::string& image, std::vector<uint8_t>& start, mode_t& mode,
               std::string& error) {
  twtool::InputFile in;
  struct stat st {};
  if (!in.Open(image) || stat(image.c_str(), &st) != 0) {
    // An empty in.error() means that Open succeeded and stat failed, so errno describes the
    // failure.
    error = in.error().empty() ? twtool::PathError(image, errno) : in.error();
    return false;
  }
  const uint64_t size = in.size();
  if (size >= static_cast<uint64_t>(kHeaderOffset)) {
    error = image + ": the image is " + std::to_string(size) +
            " bytes; it must end before the header at offset " + std::to_string(kHeaderOffset);
    return false;
  }
  if (size < static_cast<uint64_t>(kKeyBlockEnd)) {
    error = image + ": the image is " + std::to_string(size) + " bytes; the key bytes need " +
            "at least " + std::to_string(kKeyBlockEnd);
    return false;
  }
  // Zero-filling the whole area first leaves zeros in the gap and the header room, since the read
  // below replaces just the first `size` bytes.
  start.assign(kFirstEntryOffset, 0);
  if (!in.ReadAt(0, start.data(), static_cast<size_t>(size))) {
    error = in.error();
    return false;
  }
  mode = st.st_mode & 0777;
  return true;
}

namespace {

// Copies one release file into the output, every byte XORed with `key`.
// Returns the bytes copied through `size`.
bool CopyScrambled(const fs::path& file, uint8_t key, twtool::OutputFile& out, uint64_t& size,
                   std::string& error) {
  twtool::InputFile in;
  if (!in.Open(file)) {
    error = in.error();
    return false;
  }
  std::vector<char> chunk(kCopyChunk);
  size = 0;
  for (;;) {
    const long got = in.Read(chunk.data(), chunk.size());
    if (got < 0) {
      error = in.error();
      return false;
    }
    if (got == 0) return true;
    // The key is one byte and does not depend on position, so chunk boundaries have no effect on
    // the result. With key 20h, 4Dh becomes 6Dh, and the same XOR turns it back.
    for (long i = 0; i < got; ++i) chunk[i] = static_cast<char>(chunk[i] ^ key);
    if (!out.Write(chunk.data(), static_cast<size_t>(got))) {
      error = out.WriteError();
      return false;
    }
    size += static_cast<uint64_t>(got);
  }
}

// A total of 2147483647 passes and 2147483648 is refused. Staying below the limit also means that
// the casts to 32-bit header fields lose nothing.
bool TotalFits(uint64_t total, std::string& error) {
  if (total < kTotalLimit) return true;
  error = "the installer would be " + std::to_string(total) + " bytes; it must stay below 2^31 (" +
          std::to_string(kTotalLimit) + ")";
  return false;
}
}  // namespace

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, so a plain char above 7Fh has to pass
  // through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int RunPack(const std::string& image, const std::string& releaseDir, const std::string& output) {
  std::string error;
  std::vector<uint8_t> start;
  mode_t mode = 0;
  if (!ReadImage(image, start, mode, error)) return Fail(error);
  if (std::string bad = ImageViolation(start.data()); !bad.empty()) {
    return Fail(image + ": " + bad);
  }

  std::error_code ec;
  const fs::file_status dirStatus = fs::status(releaseDir, ec);
  // Tested before `ec`, because status() also sets `ec` for a missing path, and this case has its
  // own message.
  if (dirStatus.type() == fs::file_type::not_found)
    return Fail(releaseDir + ": release directory not found");
  if (ec) return Fail(releaseDir + ": " + ec.message());
  if (!fs::is_directory(dirStatus))
    return Fail(releaseDir + ": not a directory (the release files must be in one)");
  // This may leave `ec` set when the output does not exist yet; file_size() below sets or clears
  // it before it is read again.
  if (fs::is_directory(output, ec)) return Fail(twtool::PathError(output, EISDIR));
  // Find every file and check the total before the output is begun.
  std::vector<fs::path> files(kEntryCount);
  uint64_t total = kFirstEntryOffset;
  for (int n = 1; n <= kEntryCount; ++n) {
    if (!FindReleaseFile(releaseDir, ReleaseFileName(n), files[n - 1], error)) {
      return Fail(error);
    }
    // On failure file_size() returns the largest value and the sum wraps, so `ec` has to be
    // checked before `total` is used.
    total += fs::file_size(files[n - 1], ec);
    if (ec) return Fail(files[n - 1].string() + ": " + ec.message());
    if (!TotalFits(total, error)) return Fail(error);
  }

  twtool::OutputFile out(output);
  // The header area goes out unfinished here to hold its place, so that the entries land from
  // kFirstEntryOffset on. WriteAt replaces it at the end.
  if (!out.ok() || !out.Write(start.data(), start.size())) return Fail(out.WriteError());

  // The plain header, filled as the entries are copied; the file itself may
  // change meanwhile, so the sizes are the bytes actually copied.
  uint8_t* header = start.data() + kHeaderOffset;
  uint64_t offset = kFirstEntryOffset;
  for (int n = 1; n <= kEntryCount; ++n) {
    uint64_t size = 0;
    if (!CopyScrambled(files[n - 1], EntryKey(start.data(), n), out, size, error) ||
        !TotalFits(offset + size, error)) {
      return Fail(error);
    }
    WriteEntryName(header, n, ReleaseFileName(n));
    WriteLE32(header + EntrySizeField(n), static_cast<uint32_t>(size));
    WriteLE32(header + EntryOffsetField(n), static_cast<uint32_t>(offset));
    // Entries lie end to end. If entry 1 starts at 46403 and has 98304 bytes, entry 2 starts at
    // 144707. After the last entry, `offset` is the length of the whole file.
    offset += size;
  }
  WriteLE32(header + kTotalSizeField, static_cast<uint32_t>(offset));
  // Scrambling has to wait until the names, sizes, offsets and total are all in place, as they are
  // written in plain form through `header`, which points into `start`.
  ScrambleHeader(start.data());
  // Commit comes last, after the final header is written; a failure in either step is reported
  // through WriteError().
  if (!out.WriteAt(kHeaderOffset, header, kHeaderSize) || !out.Commit(mode)) {
    return Fail(out.WriteError());
  }
  return kExitOk;
}
