// Runs the field editor on one field and shows what it returned.
//   field_probe <width> [value]
// The field lies on row 17 from column 12 and shows the value as the
// directory screens do; when editing ends, row 23 reads
// "TEXT=[<returned text>] EXIT=<key>" and the run ends with exit code 0.
#include <cstdio>
#include <cstdlib>

#include "platform/kit.h"
#include "platform/program.h"
#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/field_editor.h"
#include "screen/text.h"

int main(int argc, char** argv) {
  InitProgram(argc, argv);
  KitStart();
  DetectDisplay();
  KitClearWindow();
  CursorOff();
  int width = argc > 1 ? atoi(argv[1]) : 5;
  PString value(argc > 2 ? argv[2] : "");
  WriteAt(PadRight(value, width), 17, 12, kAttrHighlight);
  WriteAt("EDIT", 23, 0, kAttrPlain);
  uint8_t exitKey = 0;
  EditField(value, width, 17, 12, kAttrHighlight, exitKey);
  char result[300];
  snprintf(result, sizeof result, "TEXT=[%s] EXIT=%d", value.c_str(), exitKey);
  WriteAt(result, 23, 0, kAttrPlain);
  ProgramExit(0);
}
