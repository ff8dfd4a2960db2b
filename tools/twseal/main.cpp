// twseal: writes the release checksums into a ZIP's comment, and checks them
// the way the installer does.
//
//   twseal seal ARCHIVE    replace the ZIP comment with the 70-byte seal
//   twseal check ARCHIVE   recompute; exit 0 when all four lanes match
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/output_file.h"
#include "common/tool_cli.h"
#include "integrity/archive_trailer.h"
#include "integrity/lanes.h"
#include "zip_seal.h"

namespace {

using twtool::kExitFailed;
using twtool::kExitOk;

const twtool::Tool kTwseal = {
    .name = "twseal",
    .synopsis =
        "Usage: twseal seal ARCHIVE\n"
        "       twseal check ARCHIVE\n"
        "       twseal --help | --version\n",
    .description =
        "Seals a Tarnwick release ZIP against damage and checks the seal the way\n"
        "the installer does. The seal is four checksums and a length in the ZIP\n"
        "file comment; it is not a signature.\n"
        "\n"
        "Commands:\n"
        "  seal ARCHIVE    replace the ZIP comment with the 70-byte seal; the\n"
        "                  comment must start within the first 1 MiB (FFFFFh).\n"
        "                  The sealed archive is written beside the old one and\n"
        "                  renamed over it, so the name always holds one of them\n"
        "  check ARCHIVE   recompute the four checksums and compare them\n",
    .exitStatus =
        "  0  sealed; for check, all four checksums match\n"
        "  1  refused or failed: a file that is missing, unreadable, not a ZIP\n"
        "     archive, too large or without a seal, a check that found damage, or\n"
        "     a write that failed\n"
        "  2  wrong usage\n",
};

int Refuse(const std::string& message) {
  return twtool::Refuse(kTwseal, message);
}

// The seal's mark, which the installer does not read: an archive without it
// was never sealed (or its comment was replaced).
constexpr char kMark[] = "TWSL:";

bool HasMark(const std::vector<uint8_t>& zip) {
  if (zip.size() < twseal::kSealSize) return false;
  return std::memcmp(zip.data() + zip.size() - twseal::kSealSize, kMark, sizeof kMark - 1) == 0;
}

// Writes the archive anew, its first `keep` bytes followed by `tail`, and
// puts it in place of the old one in one rename, with the old one's mode
// and, where allowed, its owner. A link is followed: the file it names is
// the one sealed, and the link stays a link. Returns "" or the refusal.
std::string Rewrite(const std::string& path, const std::vector<uint8_t>& zip, size_t keep,
                    const std::string& tail) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return twtool::PathError(path, errno);
  const std::string target = real;
  free(real);
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return twtool::PathError(target, errno);
  twtool::OutputFile out(target);
  if (!out.ok() || !out.Write(zip.data(), keep) || !out.Write(tail.data(), tail.size()) ||
      !out.Commit(st.st_mode & 07777, st.st_uid, st.st_gid))
    return out.WriteError();
  return "";
}

constexpr char kNotZip[] = ": not a ZIP archive";

// Reads the archive at `path` when it is a regular file of at most `limit`
// bytes. On a refusal, prints it and returns false.
bool ReadArchive(const std::string& path, size_t limit, std::vector<uint8_t>& zip) {
  twtool::InputFile in;
  if (!in.Open(path)) return Refuse(in.error()), false;
  if (in.size() == 0) return Refuse(path + kNotZip + " (empty)"), false;
  if (in.size() > limit) {
    Refuse(path + ": too large for a Tarnwick seal (" + std::to_string(in.size()) +
           " bytes; a sealed archive is at most 1 MiB)");
    return false;
  }
  if (!in.ReadAll(zip)) return Refuse(in.error()), false;
  return true;
}

// The refusal of an archive without an end of central directory record.
int RefuseNotZip(const std::string& path) {
  return Refuse(path + kNotZip + " (no end of central directory record)");
}

int Seal(const std::string& path) {
  // The comment of a larger file starts past FFFFFh, however long it is.
  constexpr size_t kLimit = twseal::kMaxStoredLength + twseal::kEocdSize + 0xFFFF;
  std::vector<uint8_t> zip;
  if (!ReadArchive(path, kLimit, zip)) return kExitFailed;
  std::optional<size_t> eocd = twseal::FindEndOfCentralDirectory(zip);
  if (!eocd) return RefuseNotZip(path);
  size_t covered = *eocd + twseal::kCommentLengthAt;
  size_t stored = covered + 2;  // the comment's own offset
  if (stored > twseal::kMaxStoredLength) {
    char limit[96];
    std::snprintf(limit, sizeof limit,
                  "its comment would start at offset %zX, beyond FFFFFh (1 MiB)", stored);
    return Refuse(path + ": too large for a Tarnwick seal: " + limit);
  }
  uint16_t lanes[kLaneCount];
  ComputeLanes(zip.data(), static_cast<int32_t>(covered), lanes);
  std::string tail = {static_cast<char>(twseal::kSealSize & 0xFF),
                      static_cast<char>(twseal::kSealSize >> 8)};
  tail += twseal::MakeSealComment(static_cast<uint32_t>(stored), lanes);
  if (const std::string refusal = Rewrite(path, zip, covered, tail); !refusal.empty()) {
    return Refuse(refusal);
  }
  std::printf("sealed %s: length %05zX, lanes %04X %04X %04X %04X\n", path.c_str(), stored,
              lanes[0], lanes[1], lanes[2], lanes[3]);
  return kExitOk;
}

int Check(const std::string& path) {
  // Past this size the stored length (at most FFFFFh) can never lie inside
  // the window, so the installer's test could never pass.
  constexpr size_t kLimit = twseal::kMaxStoredLength + kCoveredWindow;
  std::vector<uint8_t> zip;
  if (!ReadArchive(path, kLimit, zip)) return kExitFailed;
  // A damaged seal is still checked, even when the damage broke the ZIP.
  if (!HasMark(zip)) {
    if (!twseal::FindEndOfCentralDirectory(zip)) return RefuseNotZip(path);
    return Refuse(path + ": no Tarnwick seal (never sealed, or its comment was replaced)");
  }
  const auto size = static_cast<int32_t>(zip.size());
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
  std::printf("%s: %s\n", path.c_str(), all ? "passed" : "FAILED");
  return all ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const twtool::CommandLine line = twtool::ParseCommandLine(kTwseal, argc, argv);
  if (line.exitCode) return *line.exitCode;
  const std::vector<std::string>& args = line.operands;
  if (args.empty()) return twtool::UsageError(kTwseal, "no command given");
  if (args[0] != "seal" && args[0] != "check") {
    return twtool::UsageError(kTwseal, "unknown command " + twtool::Quoted(args[0]));
  }
  if (args.size() != 2)
    return twtool::UsageError(
        kTwseal, "wrong number of operands: usage is 'twseal " + args[0] + " ARCHIVE'");
  return twtool::Guarded(
      kTwseal,
      [](const std::vector<std::string>& a) { return a[0] == "seal" ? Seal(a[1]) : Check(a[1]); },
      args);
}
