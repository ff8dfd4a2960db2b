/*
 * Joins both parts in one PString before writing, so the closing line is cut at 255 characters.
 */
#include "run/end_on_screen.h"

#include "platform/kit.h"
#include "screen/display.h"
#include "screen/pstring.h"

void EndOnClearScreen(const char* text, const char* detail, int code) {
  KitClearWindow();
  CursorOn();
  PString line(text);
  line.Append(detail);
  KitWriteLine(line.c_str());
  ProgramExit(code);
}
