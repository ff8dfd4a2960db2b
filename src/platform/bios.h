// BIOS services: the equipment word and the cursor shape.
#pragma once

#include <cstdint>

// Bits 4 and 5 both set mean a monochrome display (80 x 25 mono); on a
// terminal that is a terminal with fewer than 8 colours, or NO_COLOR set.
uint16_t BiosEquipmentWord();

// INT 10h function 01h: the cursor's start and end scan lines. A start line
// after the end line, or one below the cell (20), hides the cursor.
void BiosSetCursorShape(uint8_t startLine, uint8_t endLine);
