// twstrip: drops the section header table from a linked 64-bit ELF
// executable, and the bytes only it refers to (.shstrtab, .comment), so the
// installer image is shorter.
//
//   twstrip IMAGE   rewrite IMAGE in place, and print what its bytes are
//
// Only the program headers matter when a program is loaded and run; section
// headers serve linkers and debuggers. The file is cut after the last byte
// that a program header covers, and the ELF header's section table fields
// are cleared, so `readelf -l` still reads the result. The line it prints
// (read from the section headers before they go) shows the build what each
// part of the image costs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf64.h"
#include "makeup.h"

using namespace elf64;

namespace {

void Clear(std::vector<uint8_t>& b, size_t at, int width) {
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), width, 0);
}

// The end of the last byte the ELF header and the program headers cover, or
// 0 when the program header table or a segment does not lie within the file.
uint64_t LoadedEnd(const std::vector<uint8_t>& b) {
  const uint64_t phoff = Read(b, kPhOff, 8);
  const uint64_t entSize = Read(b, kPhEntSize, 2);
  const uint64_t count = Read(b, kPhNum, 2);
  if (entSize < kProgramHeaderSize || phoff > b.size() || count * entSize > b.size() - phoff)
    return 0;
  uint64_t end = std::max<uint64_t>(Read(b, kEhSize, 2), phoff + count * entSize);
  for (uint64_t i = 0; i < count; ++i) {
    const size_t ph = phoff + i * entSize;
    const uint64_t offset = Read(b, ph + kPOffset, 8);
    const uint64_t size = Read(b, ph + kPFileSz, 8);
    if (offset > b.size() || size > b.size() - offset) return 0;  // a segment past the end
    end = std::max(end, offset + size);
  }
  return end;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: twstrip IMAGE   drop the section headers of an ELF executable\n");
    return 2;
  }
  const char* path = argv[1];
  std::vector<uint8_t> image;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "twstrip: cannot read %s\n", path);
      return 1;
    }
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const uint64_t end = IsElf64Le(image) ? LoadedEnd(image) : 0;
  if (end == 0) {
    std::fprintf(stderr, "twstrip: %s is not a 64-bit little-endian ELF executable\n", path);
    return 1;
  }
  const std::string makeup = DescribeMakeup(image, end);
  image.resize(end);
  Clear(image, kShOff, 8);
  Clear(image, kShEntSize, 2);
  Clear(image, kShNum, 2);
  Clear(image, kShStrNdx, 2);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "twstrip: cannot write %s\n", path);
    return 1;
  }
  std::printf("%s: %s\n", path, makeup.c_str());
  return 0;
}
