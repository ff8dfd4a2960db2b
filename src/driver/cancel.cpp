/*
 * Leaves a notice and a visible cursor on the cleared screen, then exits with code 0.
 */
#include "driver/cancel.h"

#include "platform/kit.h"
#include "platform/program.h"
#include "screen/display.h"

void CancelInstall() {
  KitClearWindow();
  CursorOn();
  KitWriteLine("Tarnwick installation cancelled.");
  ProgramExit(0);
}
