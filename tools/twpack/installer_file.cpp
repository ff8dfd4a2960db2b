// Reading and checking an existing installer file.
#include <algorithm>
#include <cstdio>

#include "common/input_file.h"
#include "payload/release_layout.h"
#include "twpack.h"

namespace {
// Offsets and sizes below this limit add up to less than 2^32, so their sums cannot wrap in 64
// bits.
constexpr uint64_t kValueLimit = uint64_t{1} << 31;  // every header value lies below

// Starts at the last byte, the most significant one: for 34 12 with width 2 the value goes from
// 12h to 1234h. Reading bytewise works at any alignment and on any host byte order.
uint64_t ReadLE(const uint8_t* p, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// Where the program image ends, when the start of the file is a 64-bit
// little-endian ELF image: the furthest of its program header table, its
// segments and its section header table (which a linker puts last).
// Returns 0 when the bytes are not such an image.
uint64_t ElfImageEnd(const uint8_t* image) {
  static constexpr uint8_t kMagic[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* LE */};
  for (size_t i = 0; i < sizeof kMagic; ++i) {
    if (image[i] != kMagic[i]) return 0;
  }
  // These are the fixed field positions of the 64-bit ELF file header: where the two tables start,
  // then the entry size and entry count of each.
  const uint64_t phoff = ReadLE(image + 0x20, 8);
  const uint64_t shoff = ReadLE(image + 0x28, 8);
  const uint64_t phentsize = ReadLE(image + 0x36, 2);
  const uint64_t phnum = ReadLE(image + 0x38, 2);
  const uint64_t shentsize = ReadLE(image + 0x3A, 2);
  const uint64_t shnum = ReadLE(image + 0x3C, 2);
  // Saturated at 2^31, which lies past the header anyway: no sum can wrap.
  auto tableEnd = [](uint64_t offset, uint64_t entrySize, uint64_t count) {
    // A table at 64 with 13 entries of 56 bytes ends at 64 + 728 = 792. Entry size and count are
    // 16-bit values, so their product stays below 2^32.
    return offset >= kValueLimit ? kValueLimit : offset + entrySize * count;
  };
  const uint64_t phEnd = tableEnd(phoff, phentsize, phnum);
  uint64_t end = std::max(phEnd, tableEnd(shoff, shentsize, shnum));
  // Segment sizes are read only from a table lying wholly before the header.
  if (phentsize >= 56 && phEnd <= static_cast<uint64_t>(kHeaderOffset)) {
    for (uint64_t i = 0; i < phnum; ++i) {
      const uint8_t* ph = image + phoff + i * phentsize;
      const uint64_t offset = ReadLE(ph + 8, 8);
      const uint64_t filesz = ReadLE(ph + 32, 8);
      if (offset < kValueLimit && filesz < kValueLimit) end = std::max(end, offset + filesz);
    }
  }
  return end;
}

// Like the other violation checks, returns an empty string when the rule holds, else the text for
// the user. An image ending at 1000 with a header at 4096 would need bytes 1000 to 4095 to be
// zero; one ending exactly at the header has no gap to check.
std::string GapViolation(const uint8_t* image) {
  const uint64_t end = ElfImageEnd(image);
  if (end == 0) return "";  // not an image we can measure: nothing to say about the gap
  if (end > static_cast<uint64_t>(kHeaderOffset)) {
    return "the program image extends to offset " + std::to_string(end) + ", into the header at " +
           std::to_string(kHeaderOffset);
  }
  for (uint64_t p = end; p < static_cast<uint64_t>(kHeaderOffset); ++p) {
    if (image[p] != 0) {
      return "byte " + std::to_string(p) + " between the image end (" + std::to_string(end) +
             ") and the header is not zero";
    }
  }
  return "";
}

// True when EntryName[n] holds the name of release file n, zero-padded.
bool NamesEntry(const uint8_t* header, int n) {
  // The field is a length byte followed by kEntryNameMax characters. The name "AB" must be stored
  // as 02 41 42 and then zeros to the end of the field, so leftovers behind a correct name count
  // as a mismatch.
  const uint8_t* field = header + EntryNameField(n);
  const std::string expected = ReleaseFileName(n);
  bool matches = field[0] == expected.size();
  for (int i = 0; i < kEntryNameMax && matches; ++i) {
    const uint8_t want = i < static_cast<int>(expected.size()) ? expected[i] : 0;
    matches = field[1 + i] == want;
  }
  return matches;
}

// One matching name is enough to take the file for an installer. A header with some damaged names
// still gets through, so that list can show it and FirstViolation can say which entry is wrong.
bool NamesAnyEntry(const uint8_t* header) {
  for (int n = 1; n <= kEntryCount; ++n) {
    if (NamesEntry(header, n)) return true;
  }
  return false;
}

std::string NameViolation(const uint8_t* header, int n) {
  if (NamesEntry(header, n)) return "";
  return "entry " + std::to_string(n) + " is named \"" + HeaderEntryName(header, n) +
         "\" in the header, not \"" + ReleaseFileName(n) + "\"";
}
}  // namespace

// Points into bytes, so it holds only until that vector is resized or reassigned. The fields are
// readable once ReadInstallerStart has run ScrambleHeader.
const uint8_t* InstallerStart::header() const {
  return bytes.data() + kHeaderOffset;
}

// Returns kExitFailed, so a command can end with "return Fail(...)".
int Fail(const std::string& message) {
  return twtool::Refuse(kTwpack, message);
}

// Loads the image area and the header, not the entries' data. Success means the file looks like an
// installer; whether its layout is right is left to FirstViolation.
bool ReadInstallerStart(const std::string& path, InstallerStart& out, std::string& error) {
  twtool::InputFile in;
  if (!in.Open(path)) {
    error = in.error();
    return false;
  }
  // The real length is kept apart from the header's TotalSize, so that the two can be compared
  // later.
  out.length = in.size();
  const std::string notInstaller = path + ": not a Tarnwick installer file";
  if (out.length == 0) {
    error = notInstaller + " (empty)";
    return false;
  }
  if (out.length < static_cast<uint64_t>(kFirstEntryOffset)) {
    error = notInstaller + " (" + std::to_string(out.length) + " bytes, shorter than the " +
            std::to_string(kFirstEntryOffset) + " bytes of image area and header)";
    return false;
  }
  out.bytes.assign(kFirstEntryOffset, 0);
  if (!in.ReadAt(0, out.bytes.data(), out.bytes.size())) {
    error = in.error();
    return false;
  }
  // The names can be compared only after this step, as the header is stored scrambled. The image
  // bytes before it serve as keys.
  ScrambleHeader(out.bytes.data());
  if (!NamesAnyEntry(out.header())) {
    error = notInstaller + " (its header names none of the release files)";
    return false;
  }
  return true;
}

std::string HeaderEntryName(const uint8_t* header, int n) {
  const uint8_t* field = header + EntryNameField(n);
  // A length beyond the field would make the loop read into whatever follows it, so the length is
  // shown instead of a name.
  if (field[0] > kEntryNameMax) return "<length " + std::to_string(field[0]) + ">";
  std::string name;
  for (int i = 0; i < field[0]; ++i) {
    const uint8_t c = field[1 + i];
    name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return name;
}

// Scrambling is an XOR with a key byte taken from the image, and XOR with 00 changes nothing. The
// start must hold kFirstEntryOffset bytes, header included, though only image bytes are tested.
std::string ZeroKeyViolation(const uint8_t* start) {
  for (int n = 1; n <= kEntryCount; ++n) {
    if (EntryKey(start, n) == 0) {
      return "entry " + std::to_string(n) + " (" + ReleaseFileName(n) +
             ") has the key 00 (image byte " + std::to_string(EntryKeyPosition(n)) +
             "), which leaves it unscrambled";
    }
  }
  for (int32_t p = kHeaderOffset; p < kFirstEntryOffset; ++p) {
    // The key of a header byte is the byte HeaderKeyDistance before it.
    if (start[p - HeaderKeyDistance] == 0) {
      return "header byte " + std::to_string(p) + " has the key 00 (image byte " +
             std::to_string(p - HeaderKeyDistance) + "), which leaves it unscrambled";
    }
  }
  return "";
}

// An installer image carries the build's key block, perhaps with a byte
// spoilt; a file that lacks most of it is some other program.
bool CarriesKeyBlock(const uint8_t* start) {
  int same = 0;
  for (int32_t i = 0; i < kKeyBlockSize; ++i)
    same += start[kKeyBlockOffset + i] == kKeyBlock.bytes[i];
  // More than half must agree: in a block of 100 bytes 51 matches pass and 50 do not.
  return 2 * same > kKeyBlockSize;
}

// The key block is looked for first, so that some other program is reported as such and not as an
// image with a zero key.
std::string ImageViolation(const uint8_t* start) {
  if (!CarriesKeyBlock(start)) {
    return "not an installer image: it lacks the key block at offset " +
           std::to_string(kKeyBlockOffset) + " (pack the twinstall program the build makes)";
  }
  return ZeroKeyViolation(start);
}

// Reports the first broken rule in a fixed order: total size, entries, keys, gap. The later checks
// build on the earlier ones.
std::string FirstViolation(const InstallerStart& file) {
  const uint8_t* header = file.header();
  const uint64_t total = HeaderTotalSize(header);
  if (file.length >= kValueLimit) return "the file is 2^31 bytes or longer";
  if (total != file.length) {
    return "TotalSize is " + std::to_string(total) + " but the file is " +
           std::to_string(file.length) + " bytes long";
  }
  // The entries must follow one another without gap or overlap. If entry 1 is 100 bytes long,
  // entry 2 must begin at kFirstEntryOffset + 100; an empty entry leaves the next one at the same
  // offset.
  uint64_t expected = kFirstEntryOffset;  // where entry n must begin
  for (int n = 1; n <= kEntryCount; ++n) {
    const uint64_t offset = HeaderEntryOffset(header, n);
    const uint64_t size = HeaderEntrySize(header, n);
    const std::string entry = "entry " + std::to_string(n) + " (" + ReleaseFileName(n) + ")";
    if (offset >= kValueLimit)
      return entry + ": EntryOffset " + std::to_string(offset) + " is 2^31 or more";
    if (size >= kValueLimit)
      return entry + ": EntrySize " + std::to_string(size) + " is 2^31 or more";
    if (offset != expected) {
      return entry + ": EntryOffset is " + std::to_string(offset) + ", expected " +
             std::to_string(expected) +
             (n == 1 ? " (right behind the header)"
                     : " (right behind entry " + std::to_string(n - 1) + ")");
    }
    expected = offset + size;
    if (expected > total) {
      return entry + ": ends at " + std::to_string(expected) + ", past TotalSize " +
             std::to_string(total);
    }
    if (std::string bad = NameViolation(header, n); !bad.empty()) return bad;
  }
  // No entry ends past TotalSize at this point, so a difference means bytes left over behind the
  // last entry.
  if (expected != total) {
    return "entry 19 ends at " + std::to_string(expected) + ", not at TotalSize " +
           std::to_string(total);
  }
  if (std::string bad = ZeroKeyViolation(file.bytes.data()); !bad.empty()) return bad;
  return GapViolation(file.bytes.data());
}
