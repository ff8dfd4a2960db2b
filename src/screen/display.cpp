#include "screen/display.h"

#include "platform/bios.h"

bool MonoDisplay = false;
uint16_t VideoSegment = 0xB800;

namespace {

// Cursor scan lines (start, end) as the adapters draw them.
struct CursorShape {
  uint8_t start;
  uint8_t end;
};
constexpr CursorShape kMonoOn = {0x0B, 0x0D};    // lines 11 to 13 of the 14-line cell
constexpr CursorShape kColorOn = {0x06, 0x07};   // lines 6 to 7 of the 8-line cell
constexpr CursorShape kMonoOff = {0x14, 0x14};   // line 20, below the cell
constexpr CursorShape kColorOff = {0x09, 0x00};  // start after end: no cursor

void SetShape(CursorShape shape) {
  BiosSetCursorShape(shape.start, shape.end);
}

}  // namespace

void DetectDisplay() {
  MonoDisplay = (BiosEquipmentWord() & 0x30) == 0x30;
  VideoSegment = MonoDisplay ? 0xB000 : 0xB800;
}

void CursorOn() {
  SetShape(MonoDisplay ? kMonoOn : kColorOn);
}

void CursorOff() {
  SetShape(MonoDisplay ? kMonoOff : kColorOff);
}
