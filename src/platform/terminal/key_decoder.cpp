#include "platform/terminal/key_decoder.h"

#include <cstring>

#include "platform/terminal/cp437.h"

namespace {

// --- Tables ---------------------------------------------------------------

constexpr uint8_t kEsc = 0x1B;

// "ESC [ n ~" and the rxvt variants "ESC [ n $ ^ @": the key for each
// number n. The xterm, linux-console, rxvt and screen/tmux forms
// all use these numbers; 7 and 8 are rxvt's Home and End, 16 is skipped as on
// a VT220.
struct TildeKey {
  uint8_t number;
  uint8_t scan;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kScanHome}, {2, kScanIns}, {3, kScanDel}, {4, kScanEnd}, {5, kScanPgUp}, {6, kScanPgDn},
    {7, kScanHome}, {8, kScanEnd}, {11, 0x3B},    {12, 0x3C},    {13, 0x3D},     {14, 0x3E},
    {15, 0x3F},     {17, 0x40},    {18, 0x41},    {19, 0x42},    {20, 0x43},     {21, kScanF10},
};

// The final letter of "ESC [ ... x" and "ESC O ... x": cursor keys, Home and
// End, and xterm's F1-F4 (P Q R S).
struct LetterKey {
  char final;
  uint8_t scan;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kScanUp},  {'B', kScanDown}, {'C', kScanRight}, {'D', kScanLeft}, {'H', kScanHome},
    {'F', kScanEnd}, {'P', 0x3B},      {'Q', 0x3C},       {'R', 0x3D},      {'S', 0x3E},
};

// PC scan codes of the letters A-Z (the top, middle and bottom letter rows),
// for Alt with a letter.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};

// What the BIOS reports for the grey keys with Ctrl or Alt held. Shift
// leaves them as they are. Codes from 80h up reach the program as KeyCode 0.
struct ModifiedKey {
  uint8_t scan, ctrl, alt;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {kScanHome, 0x77, 0x97}, {kScanUp, 0x8D, 0x98},    {kScanPgUp, 0x84, 0x99},
    {kScanLeft, 0x73, 0x9B}, {kScanRight, 0x74, 0x9D}, {kScanEnd, 0x75, 0x9F},
    {kScanDown, 0x91, 0xA0}, {kScanPgDn, 0x76, 0xA1},  {kScanIns, 0x92, 0xA2},
    {kScanDel, 0x93, 0xA3},
};

// Modifier sets, from xterm's parameter (1 + bit 0 Shift, bit 1 Alt,
// bit 2 Ctrl) or rxvt's final byte ('$' Shift, '^' Ctrl, '@' Ctrl-Shift).
enum Modifier : uint8_t { kPlain, kShift, kAlt, kCtrl, kUnknownModifier };

Modifier FromXtermParameter(int param) {
  switch (param) {
    case 0:
    case 1:
      return kPlain;
    case 2:
      return kShift;
    case 3:
    case 4:
      return kAlt;
    case 5:
    case 6:
      return kCtrl;
    default:
      return kUnknownModifier;  // Ctrl with Alt: no BIOS key
  }
}

constexpr int kRawSize = 64;     // unfinished terminal input
constexpr int kQueueSize = 128;  // decoded BIOS bytes
constexpr int kExtraMax = 24;    // terminfo key strings
constexpr int kExtraLen = 15;

// --- State ------------------------------------------------------------------

uint8_t raw[kRawSize];
int rawLen = 0;

uint8_t queue[kQueueSize];
int queueHead = 0;
int queueCount = 0;

struct ExtraKey {
  char seq[kExtraLen + 1];
  uint8_t len;
  uint8_t scan;
};
ExtraKey extras[kExtraMax];
int extraCount = 0;

// What one step of decoding found at the front of the raw input.
struct Step {
  int used;      // bytes consumed; 0 means: wait for more input
  int key;       // -1 none (dropped), else the character byte
  uint8_t scan;  // the scan code when key is 0
};

constexpr Step kNeedMore = {0, -1, 0};
Step Drop(int used) {
  return {used, -1, 0};
}
Step Char(int used, uint8_t ch) {
  return {used, ch, 0};
}
Step Extended(int used, uint8_t scan) {
  return {used, 0, scan};
}

void Push(uint8_t b) {
  queue[(queueHead + queueCount) % kQueueSize] = b;
  ++queueCount;
}

// --- Decoding ----------------------------------------------------------------

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Pre: p[0..n) holds the start of an "ESC" sequence. Tries the terminal's own
// key strings. Returns kNeedMore for a proper prefix of one of them (unless
// final), used = -1 when none matches.
Step MatchExtra(const uint8_t* p, int n, bool final) {
  bool prefix = false;
  for (int i = 0; i < extraCount; ++i) {
    const ExtraKey& k = extras[i];
    if (n >= k.len && memcmp(p, k.seq, k.len) == 0) return Extended(k.len, k.scan);
    if (n < k.len && memcmp(p, k.seq, n) == 0) prefix = true;
  }
  if (prefix && !final) return kNeedMore;
  return {-1, -1, 0};
}

// The key as the BIOS reports it with the modifier held: F1-F10 move to
// 54h (Shift), 5Eh (Ctrl) and 68h (Alt) onward; the grey keys take their
// Ctrl and Alt codes.
Step WithModifier(int used, uint8_t scan, Modifier mod) {
  if (mod == kPlain) return Extended(used, scan);
  if (mod == kUnknownModifier) return Drop(used);
  if (scan >= kScanF1 && scan <= kScanF10) {
    constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
    uint8_t first = mod == kShift ? kShiftF1 : mod == kCtrl ? kCtrlF1 : kAltF1;
    return Extended(used, static_cast<uint8_t>(first + scan - kScanF1));
  }
  if (mod == kShift) return Extended(used, scan);
  for (const ModifiedKey& k : kModifiedKeys) {
    if (k.scan == scan) return Extended(used, mod == kCtrl ? k.ctrl : k.alt);
  }
  return Drop(used);
}

Step FromLetter(int used, uint8_t final, Modifier mod) {
  for (const LetterKey& k : kLetterKeys) {
    if (k.final == final) return WithModifier(used, k.scan, mod);
  }
  return Drop(used);
}

Step FromNumber(int used, int number, Modifier mod) {
  for (const TildeKey& k : kTildeKeys) {
    if (k.number == number) return WithModifier(used, k.scan, mod);
  }
  return Drop(used);
}

// Pre: p[0..start) is "ESC [" or "ESC O". Reads parameter bytes, then the
// final byte, and maps the sequence. The second parameter is xterm's
// modifier ("ESC [ 5 ; 5 ~" is Ctrl-PgUp).
Step ParseParams(const uint8_t* p, int n, int start, bool final, bool csi) {
  int i = start;
  int params[2] = {0, 0};  // the key's number in "ESC [ n ~", then the modifier
  int index = 0;
  for (; i < n && p[i] >= 0x30 && p[i] <= 0x3F; ++i) {  // digits ; < = > ?
    if (!IsDigit(p[i])) {
      ++index;
    } else if (index < 2 && params[index] < 1000) {
      params[index] = params[index] * 10 + (p[i] - '0');
    }
  }
  while (i < n && p[i] >= 0x20 && p[i] <= 0x2F && p[i] != '$') ++i;  // intermediates
  if (i == n) return final ? Drop(n) : kNeedMore;
  uint8_t f = p[i];
  bool rxvtFinal = f == '$' || f == '^' || f == '@';
  if (f < 0x40 && !rxvtFinal) return Drop(i);  // broken off: decode the byte afresh
  Modifier mod = index > 1 ? kUnknownModifier : FromXtermParameter(params[1]);
  if (f == '$') mod = kShift;
  if (f == '^' || f == '@') mod = params[1] == 0 ? kCtrl : kUnknownModifier;
  if (csi && (f == '~' || rxvtFinal)) return FromNumber(i + 1, params[0], mod);
  return FromLetter(i + 1, f, mod);
}

// Pre: p[0] is ESC.
Step DecodeEscape(const uint8_t* p, int n, bool final) {
  if (n == 1) return final ? Char(1, kEsc) : kNeedMore;
  Step extra = MatchExtra(p, n, final);
  if (extra.used != -1) return extra;
  uint8_t second = p[1];
  if (second == kEsc) return Char(1, kEsc);  // ESC ESC: the first one is the ESC key
  if (second == '[') {
    if (n == 2) return final ? Drop(2) : kNeedMore;
    if (p[2] == '[') {  // linux console F1-F5: ESC [ [ A..E
      if (n == 3) return final ? Drop(3) : kNeedMore;
      return (p[3] >= 'A' && p[3] <= 'E') ? Extended(4, static_cast<uint8_t>(0x3B + p[3] - 'A'))
                                          : Drop(4);
    }
    return ParseParams(p, n, 2, final, true);
  }
  if (second == 'O') {
    if (n == 2) return final ? Extended(2, kLetterScan['O' - 'A']) : kNeedMore;  // Alt+O
    return ParseParams(p, n, 2, final, false);
  }
  if (IsLetter(second)) return Extended(2, kLetterScan[(second | 0x20) - 'a']);  // Alt+letter
  // Alt+0 is F10 for terminals that keep F10 for their own menu, as terminal
  // file managers have it.
  if (second == '0') return Extended(2, kScanF10);
  return Drop(2);
}

// UTF-8: one code point, shown by its CP437 byte when code page 437 has it.
Step DecodeUtf8(const uint8_t* p, int n, bool final) {
  uint8_t lead = p[0];
  int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4) return Drop(1);  // stray continuation or overlong lead
  uint32_t cp = lead & (0x3F >> (need - 1));
  for (int i = 1; i < need; ++i) {
    if (i == n) return final ? Drop(1) : kNeedMore;
    if ((p[i] & 0xC0) != 0x80) return Drop(1);
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  int b = Cp437FromUnicode(cp);
  return b < 0 ? Drop(need) : Char(need, static_cast<uint8_t>(b));
}

Step DecodeOne(const uint8_t* p, int n, bool final) {
  uint8_t b = p[0];
  if (b == kEsc) return DecodeEscape(p, n, final);
  // Terminals disagree on which byte Backspace sends (terminfo kbs is ^? on
  // xterm and the Linux console, ^H on a vt100): both mean Backspace.
  if (b == 0x7F || b == 0x08) return Char(1, 0x08);
  if (b == 0x00) return Extended(1, 0x03);  // Ctrl-@, as the BIOS reports it
  if (b < 0x80) return Char(1, b);
  return DecodeUtf8(p, n, final);
}

void Decode(bool final) {
  while (rawLen > 0 && kQueueSize - queueCount >= 2) {
    Step s = DecodeOne(raw, rawLen, final);
    if (s.used == 0) break;
    if (s.key >= 0) {
      Push(static_cast<uint8_t>(s.key));
      if (s.key == 0) Push(s.scan);
    }
    rawLen -= s.used;
    memmove(raw, raw + s.used, static_cast<size_t>(rawLen));
  }
}

}  // namespace

void KeyboardFeed(const char* bytes, int len) {
  if (len > kRawSize - rawLen) len = kRawSize - rawLen;
  if (len <= 0) return;
  memcpy(raw + rawLen, bytes, static_cast<size_t>(len));
  rawLen += len;
  Decode(false);
}

int KeyboardRoom() {
  return kRawSize - rawLen;
}

bool KeyboardPending() {
  Decode(false);
  return rawLen > 0 && queueCount == 0;
}

void KeyboardTimeout() {
  Decode(true);
}

bool KeyboardHasByte() {
  if (queueCount == 0) Decode(false);
  return queueCount > 0;
}

uint8_t KeyboardTakeByte() {
  if (!KeyboardHasByte()) return 0;
  uint8_t b = queue[queueHead];
  queueHead = (queueHead + 1) % kQueueSize;
  --queueCount;
  return b;
}

void KeyboardReset() {
  rawLen = 0;
  queueHead = 0;
  queueCount = 0;
}

void KeyboardAddSequence(const char* seq, uint8_t scan) {
  if (seq == nullptr || seq[0] != kEsc || extraCount == kExtraMax) return;
  size_t len = strlen(seq);
  if (len < 2 || len > kExtraLen) return;
  ExtraKey& k = extras[extraCount++];
  memcpy(k.seq, seq, len + 1);
  k.len = static_cast<uint8_t>(len);
  k.scan = scan;
}
