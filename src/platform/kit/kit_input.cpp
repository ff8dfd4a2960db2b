// The kit's keyboard: keys come from the terminal through the decoder; the
// screen is presented before every wait for a key.
#include "platform/kit.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace {

// An ESC counts as a lone ESC key when no byte of a sequence follows within
// this time. Terminals send a whole sequence at once; a person cannot type
// ESC and the next key this fast.
constexpr int kEscWaitMs = 30;

// Reads what the terminal has, waiting up to waitMs (-1: for ever); an
// unfinished sequence waits kEscWaitMs at most. False when the input is gone.
bool FetchInput(int waitMs) {
  bool pending = KeyboardPending();
  char buf[64];
  int room = KeyboardRoom() < static_cast<int>(sizeof buf) ? KeyboardRoom() : sizeof buf;
  if (room == 0) {  // a sequence longer than any key: give it up
    KeyboardTimeout();
    return true;
  }
  int n = TerminalRead(buf, room, pending ? kEscWaitMs : waitMs);
  if (n > 0) KeyboardFeed(buf, n);
  if (n == 0 && pending) KeyboardTimeout();
  return n >= 0;
}

}  // namespace

// Does not present: the screens discard typed-ahead keys with this test, and
// a screen shown before the discard ends could have its first keys thrown
// away. The wait for a key that follows presents it.
bool KitKeyPressed() {
  if (KeyboardHasByte()) return true;
  FetchInput(0);
  return KeyboardHasByte();
}

uint8_t KitReadKeyByte() {
  while (!KeyboardHasByte()) {
    KitPresent();
    // The keyboard is gone (the terminal hung up): nobody can answer.
    if (!FetchInput(-1)) ProgramExit(200);
  }
  return KeyboardTakeByte();
}
