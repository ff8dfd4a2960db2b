#include "screen/text.h"

namespace {
bool IsTrailingSpace(char ch) {
  return ch == ' ' || ch == '_';
}
}  // namespace

PString RepeatChar(char ch, int count) {
  PString s;
  if (count > 255) count = 255;
  for (int i = 0; i < count; ++i) s.text[i] = ch;
  s.len = static_cast<uint8_t>(count > 0 ? count : 0);
  s.text[s.len] = 0;
  return s;
}

PString PadRight(const PString& text, int width) {
  PString out = text;
  out.Truncate(width);
  while (out.len < width && out.len < 255) out.Append(' ');
  return out;
}

// Of an odd number of spare blanks the extra one goes to the left. A text of
// blanks only has no last non-blank and comes back unchanged.
PString CenterText(const PString& text) {
  int j = text.len;
  while (j > 0 && text[j - 1] == ' ') --j;
  if (j == 0) return text;
  int spare = text.len - j;
  int left = (spare + 1) / 2;
  PString centred = RepeatChar(' ', left);
  centred.Append(text.text, j);
  centred.Append(RepeatChar(' ', spare - left));
  return centred;
}

PString TrimRight(const PString& text) {
  PString trimmed = text;
  int n = text.len;
  while (n > 0 && IsTrailingSpace(text[n - 1])) --n;
  trimmed.Truncate(n);
  return trimmed;
}

PString UpperCase(const PString& text) {
  PString upper = text;
  for (int i = 0; i < upper.len; ++i) {
    if (upper.text[i] >= 'a' && upper.text[i] <= 'z')
      upper.text[i] = static_cast<char>(upper.text[i] - 32);
  }
  return upper;
}
