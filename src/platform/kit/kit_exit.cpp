#include <stdlib.h>

#include "platform/kit.h"
#include "platform/terminal/terminal.h"

void ProgramExit(int code) {
  KitPresent();  // the last screen stays, the terminal cursor on the kit cursor
  TerminalRestore();
  exit(code);
}

void KitSetStopNotes(const char* withoutRecord, const char* record, const char* withRecord) {
  TerminalSetStopNotes(withoutRecord, record, withRecord);
}
