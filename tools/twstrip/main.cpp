// twstrip: drops the section header table from a linked 64-bit ELF
// executable, and the bytes only it refers to (.shstrtab, .comment), so the
// installer image is shorter.
//
//   twstrip IMAGE   rewrite IMAGE in place
//
// Only the program headers matter when a program is loaded and run; section
// headers serve linkers and debuggers. The file is cut after the last byte
// that a program header covers, and the ELF header's section table fields
// are cleared, so `readelf -l` still reads the result.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// ELF64 header fields (offset, width).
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
constexpr size_t kPOffset = 0x08;  // 8: file offset of the segment
constexpr size_t kPFileSz = 0x20;  // 8: its size in the file
constexpr size_t kProgramHeaderSize = 0x38;

uint64_t Read(const std::vector<uint8_t>& b, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

void Clear(std::vector<uint8_t>& b, size_t at, int width) {
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), width, 0);
}

bool IsElf64Le(const std::vector<uint8_t>& b) {
  static constexpr uint8_t kMagic[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* LE */};
  return b.size() >= kHeaderSize && std::equal(std::begin(kMagic), std::end(kMagic), b.begin());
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
  return 0;
}
