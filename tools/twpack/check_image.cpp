// twpack check-image: the build's test of every installer image it links.
#include <cstdio>
#include <string>
#include <vector>

#include "payload/release_layout.h"
#include "twpack.h"

namespace {
std::string Hex(uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}
}  // namespace

// The image must hold the build's key block, byte for byte, at its fixed
// offset: nonzero keys somewhere else in the image would only be luck.
int RunCheckImage(const std::string& image) {
  std::vector<uint8_t> start;
  mode_t mode = 0;
  std::string error;
  if (!ReadImage(image, start, mode, error)) return Fail(error);
  if (std::string bad = ImageViolation(start.data()); !bad.empty()) {
    return Fail(image + ": " + bad);
  }
  for (int32_t i = 0; i < kKeyBlockSize; ++i) {
    const uint8_t found = start[kKeyBlockOffset + i];
    if (found != kKeyBlock.bytes[i]) {
      return Fail(image + ": the key block is not in place at offset " +
                  std::to_string(kKeyBlockOffset) + ": image byte " +
                  std::to_string(kKeyBlockOffset + i) + " is " + Hex(found) + ", the block has " +
                  Hex(kKeyBlock.bytes[i]) + " (is the image linked with image.ld?)");
    }
  }
  std::printf("%s: key block in place at %d..%d, no key byte 00\n", image.c_str(), kKeyBlockOffset,
              kKeyBlockEnd - 1);
  return kExitOk;
}
