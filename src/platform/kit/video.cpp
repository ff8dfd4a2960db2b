/*
 * Holds a character byte and an attribute byte per cell, zeroed at start.
 */
#include "platform/video.h"

uint8_t VideoMemory[kScreenRows * kScreenCols * 2];
