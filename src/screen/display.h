// The display adapter, decided once at start-up, and the cursor shape.
#pragma once

#include <cstdint>

extern bool MonoDisplay;
extern uint16_t VideoSegment;  // B000h monochrome, B800h colour

void DetectDisplay();
void CursorOn();
void CursorOff();
