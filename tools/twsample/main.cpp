// twsample DIR: writes a stand-in release, the 19 files an installer
// carries, with deterministic contents. Sizes cover the extraction edge
// cases: an empty entry, one of exactly one chunk (16384) and one of a chunk
// and a byte (16385). About 300 KB in all.
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/output_file.h"
#include "common/tool_cli.h"
#include "payload/release_layout.h"

namespace {
// Selects how Contents fills a file: random bytes after the magic, lines of words, or numbered
// archive lines. Text and Listing files begin with a title line and ignore `magic`.
enum class Kind { Binary, Text, Listing };

struct SampleFile {
  const char* name;
  uint32_t size;
  Kind kind;
  const char* magic;  // leading bytes of a binary file
};

// In ReleaseFileTable order.
constexpr SampleFile kSamples[kEntryCount] = {
    {"TW.EXE", 98304, Kind::Binary, "MZ"},    {"TWUTIL.EXE", 30517, Kind::Binary, "MZ"},
    {"TW01.152", 16384, Kind::Binary, ""},  // exactly one chunk
    {"TW02.152", 16385, Kind::Binary, ""},  // one chunk and one byte
    {"TW03.152", 40000, Kind::Binary, ""},    {"TW04.152", 22222, Kind::Binary, ""},
    {"TW05.152", 12800, Kind::Binary, ""},    {"MCFILES.ZIP", 14000, Kind::Binary, "PK\x03\x04"},
    {"MCFILES.LST", 2600, Kind::Listing, ""}, {"PCFILES.ZIP", 11000, Kind::Binary, "PK\x03\x04"},
    {"PCFILES.LST", 2100, Kind::Listing, ""}, {"USA-EAST.COS", 1500, Kind::Text, ""},
    {"TW-USA.TXT", 3000, Kind::Text, ""},     {"TW-EUR.TXT", 3100, Kind::Text, ""},
    {"TW-AUS.TXT", 2900, Kind::Text, ""},     {"TW-LIC.TXT", 6000, Kind::Text, ""},
    {"TWNET.050", 0, Kind::Binary, ""},  // empty entry
    {"TWHELP.TXT", 24000, Kind::Text, ""},    {"TWHELP.IDX", 3072, Kind::Binary, ""},
};

// Usable at compile time, for the static_assert below. The loop stops at the first difference or
// at the end of `a`, so a mere prefix is unequal: "TW.EX" against "TW.EXE" ends up comparing the
// terminator with 'E'.
constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr bool FollowsReleaseTable() {
  for (int n = 1; n <= kEntryCount; ++n) {
    if (!SameName(kSamples[n - 1].name, ReleaseFileName(n))) return false;
  }
  return true;
}
// Stops the build when a name or its position departs from the release table.
static_assert(FollowsReleaseTable());

// Each word must start with a lower-case ASCII letter, because TextLine capitalizes by arithmetic.
// The longest has seven letters, which bounds the line lengths below.
constexpr const char* kWords[] = {
    "mail",    "node",  "zone",  "net",  "point", "packet", "archive", "session",
    "mailer",  "event", "route", "poll", "hub",   "host",   "echo",    "area",
    "message", "file",  "cost",  "dial", "modem", "baud",   "script",  "request",
    "the",     "a",     "of",    "to",   "and",   "with",   "for",     "each",
};

// xorshift64, seeded from the file name: the same bytes on every run.
struct Random {
  // Must not be 0: the shifts and XORs in Next() would then yield 0 forever.
  uint64_t state;
  explicit Random(const char* seed) : state(0xcbf29ce484222325u) {
    // Folds in the name byte by byte, with the product wrapping modulo 2^64, so each file gets a
    // sequence that depends on its own name and not on the files before it.
    for (const char* p = seed; *p; ++p) state = (state ^ static_cast<uint8_t>(*p)) * 0x100000001b3u;
  }
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  const char* Word() { return kWords[Next() % std::size(kWords)]; }
};

// Adds words until the line has at least 56 characters. The last word can take it from 55 to 63,
// so with the full stop and CR LF a line has 59 to 66 bytes.
std::string TextLine(Random& random) {
  std::string line;
  while (line.size() < 56) {
    if (!line.empty()) line += ' ';
    line += random.Word();
  }
  line[0] = static_cast<char>(line[0] - 'a' + 'A');
  return line + ".\r\n";
}

// "NODE0042.ZIP   123456  mail for each": an archive name, its size, a note.
std::string ListingLine(Random& random, int index) {
  // The padding guarantees four characters for "%.4s" even after a short word: "hub" with index 7
  // gives HUBX0007.ZIP, and "a" gives AXXX0007.ZIP.
  std::string stem = std::string(random.Word()) + "xxxx";
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char line[96];
  std::snprintf(line, sizeof line, "%.4s%04d.ZIP %8u  %s %s %s\r\n", stem.c_str(), index,
                static_cast<unsigned>(random.Next() % 900000 + 1000), random.Word(), random.Word(),
                random.Word());
  return line;
}

// Generates until `size` is reached, then cuts to it. The 16385-byte entry has no magic and takes
// 16385 random bytes; the empty one never enters the loop.
std::string Contents(const SampleFile& file) {
  Random random(file.name);
  std::string bytes = file.kind == Kind::Binary
                          ? std::string(file.magic)
                          : std::string("Tarnwick 1.52  ") + file.name + "\r\n\r\n";
  for (int index = 1; bytes.size() < file.size; ++index) {
    switch (file.kind) {
      case Kind::Binary:
        // Takes the top byte of each 64-bit step, so a binary file grows by one byte per round.
        bytes += static_cast<char>(random.Next() >> 56);
        break;
      case Kind::Text:
        bytes += TextLine(random);
        break;
      case Kind::Listing:
        bytes += ListingLine(random, index);
        break;
    }
  }
  // Text and Listing files usually overshoot by part of a line, so their last line may be cut
  // short, even inside its CR LF.
  bytes.resize(file.size);
  return bytes;
}
}  // namespace

const twtool::Tool kTwsample = {
    .name = "twsample",
    .synopsis =
        "Usage: twsample DIR\n"
        "       twsample --help | --version\n",
    .description =
        "Writes a stand-in release, the 19 files an installer carries, into DIR\n"
        "(created when missing). The contents are the same on every run.\n",
    .exitStatus =
        "  0  written\n"
        "  1  a file could not be written\n"
        "  2  wrong usage\n",
};

int main(int argc, char** argv) {
  const twtool::CommandLine line = twtool::ParseCommandLine(kTwsample, argc, argv);
  // A set exit code means that parsing has already settled the run, so the operands are not looked
  // at.
  if (line.exitCode) return *line.exitCode;
  if (line.operands.size() != 1) return twtool::UsageError(kTwsample, "give one DIR");
  const std::filesystem::path dir = line.operands[0];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return twtool::Refuse(kTwsample, twtool::CannotError("create", dir, ec.value()));
  // umask can be read only by setting it, so the second call puts the old value back. A mask of
  // 022 gives the files mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  for (int n = 1; n <= kEntryCount; ++n) {
    const SampleFile& file = kSamples[n - 1];
    const std::string bytes = Contents(file);
    twtool::OutputFile out((dir / file.name).string());
    // The first failure ends the run; files committed in earlier rounds stay in DIR.
    if (!out.ok() || !out.Write(bytes.data(), bytes.size()) || !out.Commit(0666 & ~mask))
      return twtool::Refuse(kTwsample, out.WriteError());
  }
  return 0;
}
