// The field editor fed any keys, through the terminal decoder as typed.
//
// Input:
//   bytes 0..3   the field: width, row, column, attribute code (width and
//                place brought into range, so the field lies on one row)
//   byte 4       the seed of the screen's contents, the field's own included;
//                its bit 0 picks a monochrome display
//   the rest     keys, one byte each: below 80h the terminal byte itself (1Bh
//                is the ESC key), from 80h on one of the extended keys below
// The keys are cut after each key that ends editing (or after 40 keys, when
// Enter is added), and the editor runs once for each part, on the cells the
// previous run left. After each run: no cell outside the field changed;
// the field's cells have the field's attribute (as MapAttr shows the code);
// the text returned is the field's cells; editing ended at the part's last
// key and took every key typed; only blanks, typed characters and characters
// already in the field are in it; keys that neither type nor delete leave the
// characters alone; typed characters alone overwrite the field from its start.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/kit.h"
#include "platform/terminal/key_decoder.h"
#include "platform/video.h"
#include "screen/attributes.h"
#include "screen/display.h"
#include "screen/field_editor.h"
#include "screen/keys.h"

namespace {

struct KeyForm {
  const char* bytes;  // as a terminal sends it
  uint8_t code;       // the KeyCode the installer reads
};

// Extended keys in xterm, linux-console and rxvt forms. A scan code of 80h or
// more reaches the program as KeyCode 0.
constexpr KeyForm kExtended[] = {
    {"\x1BOP", kKeyF1},
    {"\x1BOQ", 188},
    {"\x1BOR", 189},
    {"\x1BOS", 190},
    {"\x1B[15~", 191},
    {"\x1B[17~", 192},
    {"\x1B[18~", 193},
    {"\x1B[19~", 194},
    {"\x1B[20~", kKeyF9},
    {"\x1B[21~", kKeyF10},
    {"\x1B[[A", kKeyF1},
    {"\x1B[H", kKeyHome},
    {"\x1B[1~", kKeyHome},
    {"\x1B[7~", kKeyHome},
    {"\x1B[F", kKeyEnd},
    {"\x1B[4~", kKeyEnd},
    {"\x1B[A", kKeyUp},
    {"\x1BOA", kKeyUp},
    {"\x1B[B", kKeyDown},
    {"\x1B[C", kKeyRight},
    {"\x1B[D", kKeyLeft},
    {"\x1B[5~", kKeyPgUp},
    {"\x1B[6~", kKeyPgDn},
    {"\x1B[2~", kKeyIns},
    {"\x1B[3~", kKeyDel},
    {"\x1B[1;2P", 128 + 0x54},
    {"\x1B[1;5D", 128 + 0x73},
    {"\x1B[1;3A", 0},
    {"\x1B[5;5~", 0},
    {"\x1B[1;2H", kKeyHome},
    {"\x1B[3$", kKeyDel},
    {"\x1B[2^", 0},
    {"\x1Bq", 128 + 0x10},
    {"\x1B"
     "A",
     128 + 0x1E},
    {"\x1B[1;5C", 128 + 0x74},
};

struct Key {
  const char* bytes;  // as the terminal sends it
  uint8_t len;
  uint8_t code;
};

// The bytes below 80h as one-byte strings, for keys that are one byte.
constexpr struct Singles {
  char byte[128];
  constexpr Singles() : byte() {
    for (int i = 0; i < 128; ++i) byte[i] = static_cast<char>(i);
  }
} kSingles;

Key FromByte(uint8_t b) {
  if (b >= 0x80) {
    const KeyForm& form = kExtended[(b - 0x80) % std::size(kExtended)];
    return {form.bytes, static_cast<uint8_t>(strlen(form.bytes)), form.code};
  }
  uint8_t code = b;
  if (b == 0x7F) code = kKeyBackspace;
  if (b == 0x00) code = 128 + 0x03;     // Ctrl-@
  return {&kSingles.byte[b], 1, code};  // 1Bh is the ESC key, settled below
}

bool EndsEditing(uint8_t k) {
  return k == kKeyEnter || k == kKeyCtrlN || k == kKeyCtrlY || k == kKeyEsc ||
         (k >= kKeyF1 && k <= kKeyF10) || k == kKeyUp || k == kKeyPgUp || k == kKeyDown ||
         k == kKeyPgDn;
}
bool Types(uint8_t k) {
  return k >= 32 && k <= 126;
}

// Queues the keys as a terminal would send them, as much at a time as the
// decoder takes; then the terminal's pause, which settles a lone ESC.
void TypeKeys(const Key* keys, size_t count) {
  char bytes[40 * 8];
  int len = 0;
  for (size_t i = 0; i < count; ++i) {
    memcpy(bytes + len, keys[i].bytes, keys[i].len);
    len += keys[i].len;
  }
  int at = 0;
  while (at < len) {
    const int n = std::min(KeyboardRoom(), len - at);
    FUZZ_CHECK(n > 0, "the decoder takes no more input");
    KeyboardFeed(bytes + at, n);
    at += n;
  }
  KeyboardTimeout();
}

uint8_t& Cell(int row, int col) {
  return VideoMemory[(row * kScreenCols + col) * 2];
}

// Where video memory first differs from `before`, for a message.
std::string FirstChange(const uint8_t* before) {
  size_t at = 0;
  while (at < sizeof VideoMemory && VideoMemory[at] == before[at]) ++at;
  const size_t cell = at / 2;
  return "row " + std::to_string(cell / kScreenCols) + " column " +
         std::to_string(cell % kScreenCols);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int row = data[1] % kScreenRows;
  const int col = data[2] % kScreenCols;
  const int w = 1 + data[0] % (kScreenCols - col);
  const uint8_t attr = data[3];
  MonoDisplay = data[4] & 1;
  const uint8_t shown = MapAttr(attr);
  uint32_t seed = data[4] * 2654435761u + 1;
  for (uint8_t& b : VideoMemory)
    b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  KitWindow(1, 1, 80, 25);
  KeyboardReset();

  // The field's cells are [fieldAt, fieldEnd) of video memory.
  const size_t fieldAt = (row * kScreenCols + col) * 2, fieldEnd = fieldAt + 2 * w;
  size_t next = 5;
  while (next < size) {
    Key part[41];
    size_t count = 0;
    while (next < size && count < 40) {
      part[count++] = FromByte(data[next++]);
      if (EndsEditing(part[count - 1].code)) break;
    }
    if (!EndsEditing(part[count - 1].code)) part[count++] = {"\r", 1, kKeyEnter};

    static uint8_t before[sizeof VideoMemory];
    memcpy(before, VideoMemory, sizeof VideoMemory);
    char field[kScreenCols];
    for (int i = 0; i < w; ++i) field[i] = static_cast<char>(Cell(row, col + i));
    TypeKeys(part, count);
    PString text;
    uint8_t exitKey = 0;
    EditField(text, w, row, col, attr, exitKey);

    const uint8_t last = part[count - 1].code;
    FUZZ_CHECK(exitKey == last,
               "ended by " + std::to_string(exitKey) + ", not " + std::to_string(last));
    FUZZ_CHECK(!KeyboardHasByte(), "keys left over after the key that ended editing");
    FUZZ_CHECK(
        memcmp(VideoMemory, before, fieldAt) == 0 &&
            memcmp(VideoMemory + fieldEnd, before + fieldEnd, sizeof VideoMemory - fieldEnd) == 0,
        "a cell outside the field changed at " + FirstChange(before));
    char after[kScreenCols];
    for (int i = 0; i < w; ++i) {
      FUZZ_CHECK(VideoMemory[fieldAt + 2 * i + 1] == shown, "field attribute");
      after[i] = static_cast<char>(Cell(row, col + i));
    }
    FUZZ_CHECK(text.len == w && memcmp(text.text, after, w) == 0, "text is not the cells");

    bool allowed[256] = {};
    for (int i = 0; i < w; ++i) allowed[static_cast<uint8_t>(field[i])] = true;
    allowed[uint8_t{' '}] = true;
    bool edits = false, onlyTyping = true;
    char typed[40];
    int typedLen = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
      const uint8_t k = part[i].code;
      if (Types(k)) {
        allowed[k] = true;
        typed[typedLen++] = static_cast<char>(k);
      } else {
        onlyTyping = false;
      }
      edits = edits || Types(k) || k == kKeyBackspace || k == kKeyDel;
    }
    for (int i = 0; i < w; ++i)
      FUZZ_CHECK(allowed[static_cast<uint8_t>(after[i])], "a character from nowhere in the field");
    if (!edits) FUZZ_CHECK(memcmp(after, field, w) == 0, "keys that do not edit changed the field");
    if (onlyTyping) {
      const int n = std::min(typedLen, w);
      FUZZ_CHECK(memcmp(after, typed, n) == 0 && memcmp(after + n, field + n, w - n) == 0,
                 "typing over the field");
    }
  }
  return 0;
}
