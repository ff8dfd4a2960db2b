// What the bytes of a linked image are: headers, code, read-only data, the
// dynamic linker's tables, data made read-only after relocation, writable
// data, and padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line: "N bytes = headers ... + padding P". `elf` is the linked file
// with its section headers (IsElf64Le and a valid program header table
// checked); `end` is the image's length once they are dropped. Without a
// section header table, only the length.
std::string DescribeMakeup(const std::vector<uint8_t>& elf, uint64_t end);
