/*
 * Locates a ZIP's end record by searching backwards from the end of the file, and builds the
 * fixed-size text that becomes the archive's comment.
 */
#include "zip_seal.h"

#include <cstdio>

namespace twseal {

std::optional<size_t> FindEndOfCentralDirectory(const std::vector<uint8_t>& zip) {
  if (zip.size() < kEocdSize) return std::nullopt;
  size_t lowest = zip.size() > kEocdSize + 0xFFFF ? zip.size() - kEocdSize - 0xFFFF : 0;
  // Starting one too high lets the decrement in the condition reach `lowest`, even 0, without the
  // unsigned index wrapping.
  for (size_t at = zip.size() - kEocdSize + 1; at-- > lowest;) {
    if (zip[at] != 'P' || zip[at + 1] != 'K' || zip[at + 2] != 5 || zip[at + 3] != 6) continue;
    size_t commentLength = zip[at + kCommentLengthAt] | (zip[at + kCommentLengthAt + 1] << 8);
    // The comment must end exactly where the file does, so a chance signature is normally passed
    // over.
    if (at + kEocdSize + commentLength == zip.size()) return at;
  }
  return std::nullopt;
}

std::string MakeSealComment(uint32_t storedLength, const uint16_t lanes[kLaneCount]) {
  char head[32];
  std::snprintf(head, sizeof head, "TWSL:%05X%04X%04X%04X%04X", storedLength, lanes[0], lanes[1],
                lanes[2], lanes[3]);
  std::string comment = head;
  comment += " Tarnwick release seal; do not alter.";
  comment.resize(kSealSize, ' ');
  return comment;
}

}  // namespace twseal
