/*
 * Scrambles or unscrambles the header in place and fills its name fields.
 */
#include "payload/release_layout.h"

void ScrambleHeader(uint8_t* start) {
  for (int32_t p = kHeaderOffset; p < kFirstEntryOffset; ++p) {
    // Keys run from start[803] to start[1205], below every byte changed here.
    start[p] ^= start[p - HeaderKeyDistance];
  }
}

void WriteEntryName(uint8_t* header, int n, const char* name) {
  uint8_t* field = header + EntryNameField(n);
  int len = 0;
  while (len < kEntryNameMax && name[len] != 0) ++len;
  field[0] = static_cast<uint8_t>(len);
  for (int i = 0; i < kEntryNameMax; ++i) {
    field[1 + i] = i < len ? static_cast<uint8_t>(name[i]) : 0;
  }
}
