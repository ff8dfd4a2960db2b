/*
 * Draws the frame before the title, because the box's top edge on row 2 would overwrite it.
 */
#include "screen/screen_head.h"

#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"

void DrawScreenHead(const char* title) {
  KitClearWindow();
  CursorOff();
  WriteAt("Tarnwick", 0, 72, kAttrPlain);
  WriteAt("1.52/Install", 1, 68, kAttrPlain);
  DrawBox(2, 0, 20, 78);
  WriteAt(title, 2, 1, kAttrFrame);
}
