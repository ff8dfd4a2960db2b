// Internal to the terminal room.
// Terminal input decoded into the byte pairs the BIOS keyboard delivers: an
// ordinary key is its character byte, an extended key a 0 followed by its
// scan code. The decoder works on byte strings, so it needs no terminal:
// KeyboardFeed("\x1B[21~", 5) queues 00h 44h (F10), and so does Alt+0
// ("\x1B" "0").
#pragma once

#include <cstdint>

// Scan codes of the extended keys the installer knows.
enum ScanCode : uint8_t {
  kScanF1 = 0x3B,  // F1 to F10 are 3Bh to 44h
  kScanF10 = 0x44,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanIns = 0x52,
  kScanDel = 0x53,
};

// Takes raw terminal input and decodes every complete key in it. Bytes that
// do not fit (see KeyboardRoom) are dropped.
void KeyboardFeed(const char* bytes, int len);
// How many raw bytes KeyboardFeed can take now.
int KeyboardRoom();

// True while the input ends in an unfinished sequence (an ESC, say) that
// waits for its next byte.
bool KeyboardPending();
// No byte followed in time: a lone ESC becomes the ESC key, ESC O becomes
// Alt+O, and any other unfinished sequence is dropped.
void KeyboardTimeout();

// The decoded BIOS bytes, first in first out.
bool KeyboardHasByte();
uint8_t KeyboardTakeByte();  // 0 when the queue is empty

// Drops queued keys and unfinished input.
void KeyboardReset();

// Adds a key string from the terminal's own description (terminfo kf1 ...),
// tried before the built-in forms. A string that does not start with ESC, or
// does not fit, is ignored.
void KeyboardAddSequence(const char* seq, uint8_t scan);
