/*
 * Writes the current directory as one shell word, in single quotes when a character needs them. A
 * first pass over the path decides on the quotes and a second copies it. The result is empty,
 * never cut short, when the directory cannot be read, holds a control character or does not fit.
 */
#include "platform/shell_path.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/dos_name.h"
#include "platform/host/dos_path.h"

namespace {

// Characters a shell word can hold as they are.
bool PlainInShell(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         IsOneOf(static_cast<char>(c), "/._-+,:@%");
}

}  // namespace

void ShellCurrentDir(char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return;
  bool quote = false;
  for (const char* p = cwd; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return;  // a control character could not be shown, nor typed
    quote = quote || !PlainInShell(c);
  }
  const size_t cap = static_cast<size_t>(size);
  size_t len = 0;
  bool fits = !quote || AppendBounded(out, cap, len, "'", 1);
  for (const char* p = cwd; *p && fits; ++p) {
    // No escape works inside single quotes, so they are closed and reopened around it: /it's
    // becomes '/it'\''s'.
    fits =
        *p == '\'' ? AppendBounded(out, cap, len, "'\\''", 4) : AppendBounded(out, cap, len, p, 1);
  }
  if (fits && quote) fits = AppendBounded(out, cap, len, "'", 1);
  if (!fits) out[0] = 0;
}
