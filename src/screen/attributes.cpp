/*
 * Maps logical codes by the adapter recorded in MonoDisplay, so DetectDisplay must run first. Code
 * 213 is mapped on monochrome only.
 */
#include "screen/attributes.h"

#include "screen/display.h"

uint8_t MapAttr(uint8_t code) {
  if (MonoDisplay) {
    switch (code) {
      case 132:
        return 15;
      case 131:
      case 213:
        return 7;
      case 212:
        return 112;
      default:
        return code;
    }
  }
  switch (code) {
    case 131:
      return 3;
    case 132:
      return 14;
    case 212:
      return 112;
    default:
      return code;
  }
}
