/*
 * Checksums the first coveredLength bytes of an open archive, passing them chunk by chunk through
 * one static buffer into the lanes.
 */
#include "integrity/release_checksums.h"

#include "platform/dos_file.h"
#include "screen/progress_bar.h"

namespace {
uint8_t ChunkBuffer[kLaneChunkSize];
}

void ComputeReleaseChecksums(int16_t handle, int32_t coveredLength, uint16_t lanes[kLaneCount]) {
  const int32_t total = coveredLength;
  DosSeek(handle, 0);
  StartLanes(lanes);
  while (coveredLength > 0) {
    // 20000 covered bytes are requested as 16384, then 3616, so nothing past coveredLength is
    // read.
    uint16_t request =
        coveredLength > kLaneChunkSize ? kLaneChunkSize : static_cast<uint16_t>(coveredLength);
    uint16_t n = DosRead(handle, request, ChunkBuffer);
    if (n == 0) return;  // without this, a shrunken archive would loop forever
    UpdateLanes(lanes, ChunkBuffer, n);
    coveredLength -= n;
    AdvanceProgressBar(total - coveredLength, total);
  }
}
