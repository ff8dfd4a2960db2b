#include "platform/bios.h"

#include "platform/kit.h"

namespace {
constexpr uint16_t kVideoMono = 0x30;   // bits 4-5 = 11b: 80 x 25 monochrome
constexpr uint16_t kVideoColor = 0x20;  // bits 4-5 = 10b: 80 x 25 colour
constexpr uint8_t kBelowCell = 20;      // a start line this low is off the cell
}  // namespace

uint16_t BiosEquipmentWord() {
  return KitIsMonochrome() ? kVideoMono : kVideoColor;
}

void BiosSetCursorShape(uint8_t startLine, uint8_t endLine) {
  KitSetCursorVisible(startLine <= endLine && startLine < kBelowCell);
}
