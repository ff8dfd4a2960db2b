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
#include <set>
#include <string>
#include <vector>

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
  std::string bytes;
  uint8_t code;
  bool settle;  // a lone ESC: settled at once, as after the terminal's pause
};

Key FromByte(uint8_t b) {
  if (b >= 0x80) {
    const KeyForm& form = kExtended[(b - 0x80) % std::size(kExtended)];
    return {form.bytes, form.code, false};
  }
  if (b == 0x1B) return {"\x1B", kKeyEsc, true};
  if (b == 0x7F) return {"\x7F", kKeyBackspace, false};
  if (b == 0x00) return {std::string(1, '\0'), 128 + 0x03, false};  // Ctrl-@
  return {std::string(1, static_cast<char>(b)), b, false};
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
// decoder takes.
void TypeKeys(const std::vector<Key>& keys) {
  std::string bytes;
  for (const Key& k : keys) bytes += k.bytes;
  size_t at = 0;
  while (at < bytes.size()) {
    const int n = std::min<int>(KeyboardRoom(), static_cast<int>(bytes.size() - at));
    FUZZ_CHECK(n > 0, "the decoder takes no more input");
    KeyboardFeed(bytes.data() + at, n);
    at += static_cast<size_t>(n);
  }
  KeyboardTimeout();
}

uint8_t& Cell(int row, int col) {
  return VideoMemory[(row * kScreenCols + col) * 2];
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

  std::vector<Key> keys;
  for (size_t i = 5; i < size; ++i) keys.push_back(FromByte(data[i]));
  size_t next = 0;
  while (next < keys.size()) {
    std::vector<Key> part;
    while (next < keys.size() && part.size() < 40) {
      part.push_back(keys[next++]);
      if (EndsEditing(part.back().code)) break;
    }
    if (!EndsEditing(part.back().code)) part.push_back({"\r", kKeyEnter, false});

    const std::vector<uint8_t> before(VideoMemory, VideoMemory + sizeof VideoMemory);
    std::string field;
    for (int i = 0; i < w; ++i) field += static_cast<char>(Cell(row, col + i));
    TypeKeys(part);
    PString text;
    uint8_t exitKey = 0;
    EditField(text, w, row, col, attr, exitKey);

    FUZZ_CHECK(exitKey == part.back().code,
               "ended by " + std::to_string(exitKey) + ", not " + std::to_string(part.back().code));
    FUZZ_CHECK(!KeyboardHasByte(), "keys left over after the key that ended editing");
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        const size_t at = (r * kScreenCols + c) * 2;
        if (r == row && c >= col && c < col + w) {
          FUZZ_CHECK(VideoMemory[at + 1] == shown, "field attribute");
        } else {
          FUZZ_CHECK(VideoMemory[at] == before[at] && VideoMemory[at + 1] == before[at + 1],
                     "cell outside the field at row " + std::to_string(r) + " column " +
                         std::to_string(c));
        }
      }
    }
    std::string after;
    for (int i = 0; i < w; ++i) after += static_cast<char>(Cell(row, col + i));
    FUZZ_CHECK(text.len == w && memcmp(text.text, after.data(), w) == 0, "text is not the cells");

    std::set<char> allowed(field.begin(), field.end());
    allowed.insert(' ');
    bool edits = false, onlyTyping = true;
    std::string typed;
    for (size_t i = 0; i + 1 < part.size(); ++i) {
      const uint8_t k = part[i].code;
      if (Types(k)) {
        allowed.insert(static_cast<char>(k));
        typed += static_cast<char>(k);
      } else {
        onlyTyping = false;
      }
      edits = edits || Types(k) || k == kKeyBackspace || k == kKeyDel;
    }
    for (char c : after) FUZZ_CHECK(allowed.count(c), "a character from nowhere in the field");
    if (!edits) FUZZ_CHECK(after == field, "keys that do not edit changed the field");
    if (onlyTyping) {
      const size_t n = std::min(typed.size(), static_cast<size_t>(w));
      FUZZ_CHECK(after == typed.substr(0, n) + field.substr(n), "typing over the field");
    }
  }
  return 0;
}
