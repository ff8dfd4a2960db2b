#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ASCII only: host names are bytes, and the logic upper-cases only a-z.
char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool Append(char* out, size_t size, size_t& len, const char* s, size_t n) {
  if (len + n >= size) return false;
  memcpy(out + len, s, n);
  len += n;
  out[len] = 0;
  return true;
}

// Pre: out[start, start + n) is a component just appended to its directory
// out[0, start). Respells it as the existing entry when one matches without
// regard to case (the exact spelling first, else the byte-wise smallest of
// the matches, so the choice is the same on every run). Returns false when
// no entry matches.
bool ResolveComponent(char* out, size_t start, size_t n) {
  struct stat st;
  if (lstat(out, &st) == 0) return true;

  char* comp = out + start;
  char saved = comp[0];
  comp[0] = 0;
  DIR* dir = opendir(start ? out : ".");
  comp[0] = saved;
  if (!dir) return false;

  char best[256] = {};
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    if (strlen(e->d_name) != n || !SameIgnoringCase(e->d_name, comp, n)) continue;
    if (!found || memcmp(e->d_name, best, n) < 0) memcpy(best, e->d_name, n);
    found = true;
  }
  closedir(dir);
  if (found) memcpy(comp, best, n);
  return found;
}

}  // namespace

bool DosPathToHost(const char* name, char* out, size_t size) {
  if (size == 0) return false;
  size_t len = 0;
  out[0] = 0;
  const char* p = name;
  if (IsDriveLetter(p[0]) && p[1] == ':') {
    p += 2;
    if (*p == 0) return Append(out, size, len, ".", 1);  // bare "X:": the current directory
  }
  if (IsSeparator(*p)) {
    if (!Append(out, size, len, "/", 1)) return false;
    while (IsSeparator(*p)) ++p;
  }

  bool prefixExists = true;  // once a component is missing, nothing below it exists
  while (*p) {
    size_t n = 0;
    while (p[n] && !IsSeparator(p[n])) ++n;
    size_t start = len;
    if (!Append(out, size, len, p, n)) return false;
    if (prefixExists) prefixExists = ResolveComponent(out, start, n);
    p += n;
    if (IsSeparator(*p)) {
      if (!Append(out, size, len, "/", 1)) return false;
      while (IsSeparator(*p)) ++p;
    }
  }
  return true;
}
