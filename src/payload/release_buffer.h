// The first 46403 bytes of the installer's own file, kept for the whole run.
#pragma once

#include <cstdint>

#include "payload/release_layout.h"

constexpr int32_t kReleaseBufferSize = kFirstEntryOffset;

// After the self-check, byte k is byte k of the installer file for every k
// below 46403, with the header part (k >= 46000) unscrambled. Extraction reads
// the entry sizes and offsets from the header part and each EntryKey from the
// image part.
extern uint8_t ReleaseBuffer[kReleaseBufferSize];

// The header part of ReleaseBuffer.
inline const uint8_t* ReleaseHeader() {
  return ReleaseBuffer + kHeaderOffset;
}
