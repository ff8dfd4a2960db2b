// Draws a screen that shows the presenter's work, then waits for a key.
//   screen_probe           any key ends the run with exit code 0
//   screen_probe busy FILE presents over and over, neither waiting for a key
//                          nor looking for one (as while files are written),
//                          until FILE exists; then as without arguments
// The frame, CP437 glyphs and the four AttrCodes sit at fixed places that the
// terminal tests read back; "READY" on row 24 says the screen is complete.
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/kit.h"
#include "platform/program.h"
#include "screen/attributes.h"
#include "screen/boxes.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/help_line.h"
#include "screen/keys.h"

int main(int argc, char** argv) {
  InitProgram(argc, argv);
  KitStart();
  DetectDisplay();
  KitClearWindow();
  CursorOff();
  ShowHelpLine("\x01PROBE: F10\x01-Continue");
  DrawBox(2, 0, 20, 78);
  WriteAt("\xFE\xF9\x01\x7F\xC4\xDA", 4, 2, kAttrHighlight);  // squares, dot, smiley, house, box
  WriteAt("plain", 6, 2, kAttrPlain);
  WriteAt("frame", 6, 10, kAttrFrame);
  WriteAt("words", 6, 18, kAttrHighlight);
  WriteAt("field", 6, 26, kAttrEditing);
  KitDirectWrite("under", 5, 8, 3, 0x01);  // row 7, column 2: blue, underlined in monochrome
  KitDirectWrite("gone", 4, 8, 11, 0x00);  // row 7, column 10: black on black, invisible
  KitFramedBox(40, 8, 60, 12, 0x70, 0x70, "");
  WriteAt("READY", 24, 0, kAttrPlain);
  if (argc > 2 && strcmp(argv[1], "busy") == 0) {
    const struct timespec pause = {0, 2000000};
    while (access(argv[2], F_OK) != 0) {
      KitPresent();
      nanosleep(&pause, nullptr);
    }
  }
  ReadKeyCode();
  WriteAt("DONE", 24, 0, kAttrPlain);
  KitCursorOnScreen(1, 23);
  ProgramExit(0);
}
