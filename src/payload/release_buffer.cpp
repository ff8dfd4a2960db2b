/*
 * Storage that VerifyReleaseFile fills and ExtractEntry later takes keys from.
 */
#include "payload/release_buffer.h"

uint8_t ReleaseBuffer[kReleaseBufferSize];
