// The few fields of a 64-bit little-endian ELF file that twstrip reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace elf64 {

// ELF header fields (offset; the width is in the reads).
constexpr size_t kPhOff = 0x20;      // 8: program header table offset
constexpr size_t kShOff = 0x28;      // 8: section header table offset
constexpr size_t kEhSize = 0x34;     // 2: size of this header
constexpr size_t kPhEntSize = 0x36;  // 2: program header size
constexpr size_t kPhNum = 0x38;      // 2: program header count
constexpr size_t kShEntSize = 0x3A;  // 2: section header size
constexpr size_t kShNum = 0x3C;      // 2: section header count
constexpr size_t kShStrNdx = 0x3E;   // 2: section name table index
constexpr size_t kHeaderSize = 0x40;

// Program header fields.
constexpr size_t kPType = 0x00;    // 4
constexpr size_t kPOffset = 0x08;  // 8: file offset of the segment
constexpr size_t kPVaddr = 0x10;   // 8
constexpr size_t kPFileSz = 0x20;  // 8: its size in the file
constexpr size_t kPMemSz = 0x28;   // 8
constexpr size_t kProgramHeaderSize = 0x38;
constexpr uint32_t kPtGnuRelro = 0x6474E552;

// Section header fields.
constexpr size_t kShType = 0x04;   // 4
constexpr size_t kShFlags = 0x08;  // 8
constexpr size_t kShAddr = 0x10;   // 8
constexpr size_t kShSize = 0x20;   // 8
constexpr size_t kSectionHeaderSize = 0x40;

inline uint64_t Read(const std::vector<uint8_t>& b, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

inline bool IsElf64Le(const std::vector<uint8_t>& b) {
  static constexpr uint8_t kMagic[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* LE */};
  return b.size() >= kHeaderSize && std::equal(std::begin(kMagic), std::end(kMagic), b.begin());
}

}  // namespace elf64
