// Shows the KeyCode of every key read, until 'q': row 0 reads
// "n=<keys read> k=<last KeyCode> ".
#include <cstdio>

#include "platform/kit.h"
#include "platform/program.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/text.h"

int main(int argc, char** argv) {
  InitProgram(argc, argv);
  KitStart();
  DetectDisplay();
  KitClearWindow();
  WriteAt("n=0 k=none ", 0, 0, 7);
  for (int n = 1;; ++n) {
    uint8_t k = ReadKeyCode();
    char line[32];
    snprintf(line, sizeof line, "n=%d k=%d ", n, k);
    WriteAt(PadRight(line, 20), 0, 0, 7);
    if (k == 'q') break;
  }
  ProgramExit(0);
}
