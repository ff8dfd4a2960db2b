// twseal: writes the release checksums into a ZIP's comment, and checks them
// the way the installer does.
//
//   twseal seal ARCHIVE    replace the ZIP comment with the 70-byte seal
//   twseal check ARCHIVE   recompute; exit 0 when all four lanes match
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "integrity/archive_trailer.h"
#include "integrity/lanes.h"
#include "zip_seal.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // check failed, or the archive was refused
constexpr int kExitUsage = 2;

bool ReadAll(const char* path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Overwrites from `offset` with `bytes` and cuts or extends the file to end
// right after them.
bool WriteTail(const char* path, size_t offset, const std::string& bytes) {
  {
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!io) return false;
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!io.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::resize_file(path, offset + bytes.size(), ec);
  return !ec;
}

int Seal(const char* path) {
  std::vector<uint8_t> zip;
  if (!ReadAll(path, zip)) {
    std::fprintf(stderr, "twseal: cannot read %s\n", path);
    return kExitFailed;
  }
  std::optional<size_t> eocd = twseal::FindEndOfCentralDirectory(zip);
  if (!eocd) {
    std::fprintf(stderr, "twseal: %s is not a ZIP archive (no end of central directory record)\n",
                 path);
    return kExitFailed;
  }
  size_t covered = *eocd + twseal::kCommentLengthAt;
  size_t stored = covered + 2;  // the comment's own offset
  if (stored > twseal::kMaxStoredLength) {
    std::fprintf(stderr,
                 "twseal: %s is too large to seal: its comment would start at offset %zu, "
                 "beyond %X, the largest stored length 5 hex digits hold\n",
                 path, stored, twseal::kMaxStoredLength);
    return kExitFailed;
  }
  uint16_t lanes[kLaneCount];
  ComputeLanes(zip.data(), static_cast<int32_t>(covered), lanes);
  std::string tail = {static_cast<char>(twseal::kSealSize & 0xFF),
                      static_cast<char>(twseal::kSealSize >> 8)};
  tail += twseal::MakeSealComment(static_cast<uint32_t>(stored), lanes);
  if (!WriteTail(path, covered, tail)) {
    std::fprintf(stderr, "twseal: cannot write %s\n", path);
    return kExitFailed;
  }
  std::printf("sealed %s: length %05zX, lanes %04X %04X %04X %04X\n", path, stored, lanes[0],
              lanes[1], lanes[2], lanes[3]);
  return kExitOk;
}

int Check(const char* path) {
  std::vector<uint8_t> zip;
  if (!ReadAll(path, zip)) {
    std::fprintf(stderr, "twseal: cannot read %s\n", path);
    return kExitFailed;
  }
  // The directory reports sizes clamped to 31 bits; so does this check.
  int32_t size = zip.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                     ? std::numeric_limits<int32_t>::max()
                     : static_cast<int32_t>(zip.size());
  if (size < kTrailerDistanceFromEnd) {
    std::printf("%s: %d bytes, too short to hold a trailer: FAILED\n", path, size);
    return kExitFailed;
  }
  const char* trailer = reinterpret_cast<const char*>(zip.data()) + size - kTrailerDistanceFromEnd;
  int32_t covered = TrailerCoveredLength(trailer, size);
  std::printf("stored length \"%.5s\", lanes cover %d of %d bytes%s\n", trailer + kStoredLengthAt,
              covered, size,
              covered == size ? " (stored length outside the window: the whole archive)" : "");
  uint16_t lanes[kLaneCount];
  ComputeLanes(zip.data(), covered, lanes);
  bool all = true;
  for (int k = 0; k < kLaneCount; ++k) {
    uint16_t stored = TrailerLaneValue(trailer, k);
    bool same = stored == lanes[k];
    all = all && same;
    std::printf("lane %d: stored %04X computed %04X %s\n", k + 1, stored, lanes[k],
                same ? "ok" : "DIFFERENT");
  }
  std::printf("%s: %s\n", path, all ? "passed" : "FAILED");
  return all ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "seal") == 0) return Seal(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  std::fprintf(stderr,
               "usage: twseal seal ARCHIVE    write the checksum seal as the ZIP comment\n"
               "       twseal check ARCHIVE   verify the seal as the installer does\n");
  return kExitUsage;
}
