// The kit's hand-over to the terminal: video memory and the kit cursor
// presented, and a redraw after a child process.
#include "platform/kit.h"
#include "platform/kit/kit_state.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"

void KitPresent() {
  TerminalPresent(VideoMemory, Kit.row, Kit.col, Kit.cursorVisible);
}

void KitInvalidate() {
  TerminalInvalidate();
}
