/*
 * Sorts the bytes of a linked image into cost groups and returns them as one printable line. The
 * program headers give the address range of the RELRO segment, then one pass over the section
 * headers adds each loaded section's size to exactly one total. Whatever the totals leave of the
 * image's length is reported as padding. The caller must run this before it cuts the image and
 * clears the section table fields.
 */
#include "makeup.h"

#include <algorithm>

#include "elf64.h"

using namespace elf64;

namespace {

constexpr uint32_t kShtStrtab = 3, kShtRela = 4, kShtHash = 5, kShtNobits = 8, kShtRel = 9,
                   kShtDynsym = 11, kShtRelr = 19, kShtGnuHash = 0x6FFFFFF6,
                   kShtGnuVerdef = 0x6FFFFFFD, kShtGnuVerneed = 0x6FFFFFFE,
                   kShtGnuVersym = 0x6FFFFFFF;
constexpr uint64_t kShfWrite = 1, kShfAlloc = 2, kShfExecInstr = 4;

// The tables the dynamic linker reads: symbols, their names, hash and
// versions, relocations. Every library function the image calls costs here.
bool IsLinkTable(uint32_t type) {
  switch (type) {
    case kShtStrtab:
    case kShtRela:
    case kShtHash:
    case kShtRel:
    case kShtDynsym:
    case kShtRelr:
    case kShtGnuHash:
    case kShtGnuVerdef:
    case kShtGnuVerneed:
    case kShtGnuVersym:
      return true;
  }
  return false;
}

}  // namespace

std::string DescribeMakeup(const std::vector<uint8_t>& elf, uint64_t end) {
  std::string line = std::to_string(end) + " bytes";
  const uint64_t shoff = Read(elf, kShOff, 8), shentsize = Read(elf, kShEntSize, 2),
                 shnum = Read(elf, kShNum, 2);
  // The offset is compared first so that the subtraction after it cannot wrap below zero.
  if (shnum == 0 || shentsize < kSectionHeaderSize || shoff > elf.size() ||
      shnum * shentsize > elf.size() - shoff)
    return line;

  const uint64_t phoff = Read(elf, kPhOff, 8), phentsize = Read(elf, kPhEntSize, 2),
                 phnum = Read(elf, kPhNum, 2);
  // With no RELRO segment both stay 0, the range is empty, and writable sections all count as
  // plain data.
  uint64_t relroStart = 0, relroEnd = 0;
  for (uint64_t i = 0; i < phnum; ++i) {
    const size_t ph = phoff + i * phentsize;
    if (Read(elf, ph + kPType, 4) != kPtGnuRelro) continue;
    relroStart = Read(elf, ph + kPVaddr, 8);
    relroEnd = relroStart + Read(elf, ph + kPMemSz, 8);
  }

  uint64_t code = 0, readOnly = 0, linkTables = 0, relro = 0, data = 0;
  for (uint64_t i = 0; i < shnum; ++i) {
    const size_t sh = shoff + i * shentsize;
    const uint32_t type = static_cast<uint32_t>(Read(elf, sh + kShType, 4));
    const uint64_t flags = Read(elf, sh + kShFlags, 8), addr = Read(elf, sh + kShAddr, 8),
                   size = Read(elf, sh + kShSize, 8);
    // This also skips string tables that are not loaded, so IsLinkTable can accept any string
    // table type.
    if (!(flags & kShfAlloc) || type == kShtNobits) continue;  // not in the image's bytes
    // The order decides: a section both executable and writable counts as code.
    if (flags & kShfExecInstr)
      code += size;
    else if (!(flags & kShfWrite))
      (IsLinkTable(type) ? linkTables : readOnly) += size;
    else if (addr >= relroStart && addr < relroEnd)
      relro += size;
    else
      data += size;
  }
  const uint64_t headers = std::max(Read(elf, kEhSize, 2), phoff + phnum * phentsize);
  const uint64_t parts = headers + code + readOnly + linkTables + relro + data;
  // With end 10000 and parts 9400, padding is 600; the test keeps the unsigned subtraction from
  // wrapping.
  const uint64_t padding = end > parts ? end - parts : 0;
  line += " = headers " + std::to_string(headers) + " + code " + std::to_string(code) +
          " + read-only data " + std::to_string(readOnly) + " + link tables " +
          std::to_string(linkTables) + " + RELRO data " + std::to_string(relro) + " + data " +
          std::to_string(data) + " + padding " + std::to_string(padding);
  return line;
}
