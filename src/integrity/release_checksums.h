#pragma once

#include <cstdint>

#include "integrity/lanes.h"

// Reads the archive from offset 0 in chunks of 16384 bytes, runs each chunk
// through the four lanes and repaints the progress bar after each one.
// Stores the lanes' final values. A coveredLength of 0 or less reads nothing
// and leaves every lane at its initial value. A read that returns no bytes
// (the archive shrank after it was found) ends the pass early; the values
// then do not match and the test fails.
void ComputeReleaseChecksums(int16_t handle, int32_t coveredLength, uint16_t lanes[kLaneCount]);
