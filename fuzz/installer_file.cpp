// The installer's own file, whole: the self-check and all 19 extractions.
//
// Input: the file from offset 46000 on, with its header in plain.
//   byte 0         flags (kFixTotal, kChainEntries, kNoHandle, kShrinks)
//   bytes 1..403   the header, unscrambled; when the input ends early, so
//                  does the file
//   the rest       the entries as stored (scrambled)
// In front goes the image part as the build makes it: the key block at its
// offset, zeros elsewhere. The harness scrambles the header by the key rule
// as the layout states it (header byte i by key block byte 19 + i, entry n
// by key block byte n - 1) and then checks what the installer does against
// what the layout says: the self-check's verdict, ReleaseBuffer, the
// progress counters, each extracted file's bytes and time, the screen, and
// that no file is left open and no other file made; an entry that the file
// no longer holds in full once it shrank is not extracted. The files are
// kept in memory (platform/memory).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "payload/extract.h"
#include "payload/release_buffer.h"
#include "payload/release_layout.h"
#include "payload/self_check.h"
#include "platform/dos_file.h"
#include "platform/kit.h"
#include "platform/memory/memory_files.h"
#include "platform/staged_file.h"
#include "platform/video.h"
#include "run/run_state.h"

namespace {

constexpr uint8_t kFixTotal = 1;      // TotalSize := the file's length
constexpr uint8_t kChainEntries = 2;  // offsets follow each other from 46403; sizes below 4096
constexpr uint8_t kNoHandle = 4;      // the installer's own file could not be opened
constexpr uint8_t kShrinks = 8;       // the file loses half its entry bytes after the self-check

// The progress bar's cells: row 15, columns 12 to 68.
constexpr int kBarRow = 15, kBarCol = 12, kBarCells = 57;
constexpr uint8_t kBarAttr = 0x70;  // AttrCode 212 as shown, in colour and monochrome

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t HeaderKey(int i) {
  return kKeyBlock.bytes[kEntryCount + i];
}
uint8_t EntryKeyOf(int n) {
  return kKeyBlock.bytes[n - 1];
}

// 1 March 1993, 17:00:00 as DOS packs it: the date ((year - 1980) * 512 +
// month * 32 + day) in the high 16 bits, the time (hour * 2048 + minute * 32
// + second / 2) in the low.
constexpr uint32_t kReleaseTime = ((13u * 512 + 3 * 32 + 1) << 16) | (17u * 2048);

// The self-check with the installer's end of run caught: the exit code, or
// -1 when it returned.
int SelfCheck() {
  fuzz::ProgramEndCatcher catcher;
  try {
    VerifyReleaseFile();
  } catch (const fuzz::ProgramEnded& end) {
    return end.code;
  }
  return -1;
}

void ResetScreen() {
  memset(VideoMemory, 0, sizeof VideoMemory);
  KitWindow(1, 1, 80, 25);
  KitSetTextAttr(0x07);
  KitGotoXY(1, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr const char* installer = "INSTALL.BIN";
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  // Kept from input to input: fresh memory each time cost page faults.
  static std::vector<uint8_t> plain, file;
  plain.assign(data + 1, data + size);  // header and entries, header in plain
  const bool wholeHeader = plain.size() >= static_cast<size_t>(kHeaderSize);
  const uint64_t length = kHeaderOffset + plain.size();
  if (wholeHeader && (flags & kChainEntries)) {
    uint32_t offset = kFirstEntryOffset;
    for (int n = 1; n <= kEntryCount; ++n) {
      uint8_t* sizeField = plain.data() + EntrySizeField(n);
      PutLe32(sizeField, Le32(sizeField) % 4096);
      PutLe32(plain.data() + EntryOffsetField(n), offset);
      offset += Le32(sizeField);
    }
  }
  if (wholeHeader && (flags & kFixTotal)) {
    PutLe32(plain.data() + kTotalSizeField, static_cast<uint32_t>(length));
  }

  // The file: image part, then the header scrambled by the stated rule.
  file.assign(kHeaderOffset, 0);
  memcpy(file.data() + kKeyBlockOffset, kKeyBlock.bytes, kKeyBlockSize);
  file.insert(file.end(), plain.begin(), plain.end());
  for (int i = 0; i < kHeaderSize && kHeaderOffset + i < static_cast<int64_t>(file.size()); ++i)
    file[kHeaderOffset + i] ^= HeaderKey(i);
  MemoryFilePut(installer, file.data(), file.size());

  ResetScreen();
  ReleaseHandle = (flags & kNoHandle) ? -kDosFileNotFound : DosOpen(installer);
  FUZZ_CHECK((flags & kNoHandle) || ReleaseHandle >= 0, "cannot open " + std::string(installer));
  InstallerSize = static_cast<int32_t>(length);

  // The verdict the layout gives, and the installer's.
  const char* failure = nullptr;
  if (flags & kNoHandle) {
    failure = "Unable to open release file";
  } else if (!wholeHeader) {
    failure = "Release file empty";
  } else if (Le32(plain.data() + kTotalSizeField) != length) {
    failure = "Release file invalid";
  }
  const int exitCode = SelfCheck();
  if (failure) {
    FUZZ_CHECK(exitCode == 200, "expected the run to end with 200 after: " + std::string(failure));
    FUZZ_CHECK(fuzz::ScreenRow(0).rfind(failure, 0) == 0, "console line: " + fuzz::ScreenRow(0));
    if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
    ReleaseHandle = -1;
    FUZZ_CHECK(MemoryOpenHandles() == 0, "a file left open");
    MemoryFilesClear();  // what an input allocates it frees, or libFuzzer looks for leaks
    return 0;
  }
  FUZZ_CHECK(exitCode == -1, "the self-check ended a well-formed file's run");
  FUZZ_CHECK(memcmp(ReleaseBuffer, file.data(), kHeaderOffset) == 0, "image part of ReleaseBuffer");
  FUZZ_CHECK(memcmp(ReleaseHeader(), plain.data(), kHeaderSize) == 0, "header not unscrambled");

  // What the file holds while the entries are read: all of it, or after a
  // shrink the header and the first half of what follows.
  const uint64_t available =
      (flags & kShrinks) ? kFirstEntryOffset + (length - kFirstEntryOffset) / 2 : length;
  MemoryFileFind(installer)->bytes.resize(available);

  StartProgressCounters();
  const int64_t firstOffset = Le32(plain.data() + EntryOffsetField(1));
  int64_t remaining =
      std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, length - firstOffset));
  FUZZ_CHECK(ProgressTotal == static_cast<int32_t>(length), "ProgressTotal");
  FUZZ_CHECK(ProgressRemaining == remaining, "ProgressRemaining at the start");

  // Extraction paints the bar's attributes and nothing else.
  for (size_t i = 0; i < sizeof VideoMemory; ++i) VideoMemory[i] = static_cast<uint8_t>(i * 7);
  static uint8_t screen[sizeof VideoMemory];
  memcpy(screen, VideoMemory, sizeof VideoMemory);

  int files = 1;  // the installer's own
  for (int n = 1; n <= kEntryCount; ++n) {
    const char* name = ReleaseFileName(n);
    const uint64_t offset = Le32(plain.data() + EntryOffsetField(n));
    const uint64_t entrySize = Le32(plain.data() + EntrySizeField(n));
    const bool inside =
        offset <= INT32_MAX && entrySize <= INT32_MAX && offset + entrySize <= length;
    // (An empty entry reads nothing, so it is whole wherever it lies.)
    const bool whole = inside && (entrySize == 0 || offset + entrySize <= available);
    const int16_t staged = ExtractEntry(n);
    const bool extracted = staged >= 0 && StageCommit(staged, name) == 0;
    FUZZ_CHECK(extracted == whole, std::string(name) + (whole ? " not extracted" : " extracted"));
    if (inside && !whole) {  // what could be read was written, and counted
      remaining -= std::max<int64_t>(0, static_cast<int64_t>(available) - offset);
      remaining = std::max<int64_t>(INT32_MIN, remaining);
    }
    if (!whole) {
      FUZZ_CHECK(!MemoryFileFind(name),
                 std::string(name) + " created for an entry outside the file");
      continue;
    }
    ++files;
    const MemoryFile* got = MemoryFileFind(name);
    FUZZ_CHECK(got, std::string(name) + " missing");
    FUZZ_CHECK(got->bytes.size() == entrySize, name);
    for (uint64_t i = 0; i < entrySize; ++i) {
      const uint8_t want = file[offset + i] ^ EntryKeyOf(n);
      if (static_cast<uint8_t>(got->bytes[i]) != want)
        FUZZ_CHECK(false, std::string(name) + " bytes");
    }
    FUZZ_CHECK(got->packedDateTime == kReleaseTime, std::string(name) + " time");
    remaining = std::max<int64_t>(INT32_MIN, remaining - static_cast<int64_t>(entrySize));
  }
  FUZZ_CHECK(ProgressRemaining == remaining, "ProgressRemaining after extraction");
  FUZZ_CHECK(MemoryOpenHandles() == 1, "a staged file left open");
  FUZZ_CHECK(MemoryFileCount() == files, "a file besides the extracted ones");

  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const size_t at = (row * kScreenCols + col) * 2;
      const bool bar = row == kBarRow && col >= kBarCol && col < kBarCol + kBarCells;
      FUZZ_CHECK(VideoMemory[at] == screen[at], "a character changed");
      FUZZ_CHECK(VideoMemory[at + 1] == screen[at + 1] || (bar && VideoMemory[at + 1] == kBarAttr),
                 "attribute at row " + std::to_string(row) + " column " + std::to_string(col));
    }
  }

  DosClose(ReleaseHandle);
  ReleaseHandle = -1;
  MemoryFilesClear();
  return 0;
}
