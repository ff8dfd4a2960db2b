// The seal of a release ZIP: a 70-byte ZIP file comment that is also the
// archive trailer the installer reads (see src/integrity/archive_trailer.h).
//
// End Of Central Directory record, the last structure of a ZIP:
//   offset  width  field
//        0      4  signature "PK\x05\x06"
//        4      2  number of this disk
//        6      2  disk where the central directory starts
//        8      2  central directory records on this disk
//       10      2  central directory records in total
//       12      4  size of the central directory
//       16      4  offset of the central directory
//       20      2  comment length n (little-endian)
//       22      n  comment
//
// Sealed comment (70 bytes, all ASCII):
//   offset  width  field
//        0      5  "TWSL:" (a mark; not read by the installer)
//        5      5  offset of the comment in the file, 5 hex digits
//       10     16  lanes 1 to 4, 4 hex digits each
//       26     44  a readable note, blank-padded
//
// The lanes cover every byte before the comment-length field, so rewriting
// the comment never changes what they cover, and the stored length is
// CoveredLength + 2 as the installer expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "integrity/lanes.h"

namespace twseal {

constexpr size_t kEocdSize = 22;
constexpr size_t kCommentLengthAt = 20;  // within the record
constexpr size_t kSealSize = 70;
constexpr uint32_t kMaxStoredLength = 0xFFFFF;  // 5 hex digits

// Offset of the End Of Central Directory record: the last "PK\x05\x06"
// whose comment length reaches exactly to the end of the file.
std::optional<size_t> FindEndOfCentralDirectory(const std::vector<uint8_t>& zip);

// The 70-byte comment for the given stored length and lane values.
std::string MakeSealComment(uint32_t storedLength, const uint16_t lanes[kLaneCount]);

}  // namespace twseal
