#include "run/cancel.h"

#include "platform/kit.h"
#include "screen/display.h"

void CancelInstall() {
  KitClearWindow();
  CursorOn();
  KitWriteLine("Tarnwick installation cancelled.");
  ProgramExit(0);
}
