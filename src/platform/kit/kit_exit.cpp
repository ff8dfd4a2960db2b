#include <stdlib.h>

#include "platform/kit.h"
#include "platform/terminal/terminal.h"

void ProgramExit(int code) {
  // A fatal end never leaves the user without a cursor; a normal end keeps
  // the cursor as the run last set it.
  if (code != 0) KitSetCursorVisible(true);
  KitPresent();  // the last screen stays, the terminal cursor on the kit cursor
  TerminalRestore();
  exit(code);
}
