#include "platform/host/dos_path.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/dos_file.h"
#include "platform/host/dos_name.h"
#include "platform/host/posix_file.h"

namespace {

// Set by DosPathToHost when a directory on the way could not be read.
bool unreadable = false;

// Pre: out[start, start + n) is a component just appended to its directory
// out[0, start). Respells it as the existing entry when one matches without
// regard to case (the exact spelling first, else the byte-wise smallest of
// the matches, so the choice is the same on every run). Returns 1 when an
// entry matches, 0 when none does, -1 when the name or the directory could
// not be read to the end: a name read half-way could be another directory's,
// and a name that could not be looked up is not a name that is not there.
int ResolveComponent(char* out, size_t start, size_t n) {
  struct stat st;
  if (lstat(out, &st) == 0) return 1;
  if (LookupFailed(errno)) return -1;

  char* comp = out + start;
  char saved = comp[0];
  comp[0] = 0;
  DIR* dir = opendir(start ? out : ".");
  comp[0] = saved;
  if (!dir) return LookupFailed(errno) ? -1 : 0;

  char best[256] = {};
  bool found = false;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (strlen(e->d_name) != n || !DosSameName(e->d_name, comp, n)) continue;
    if (!found || memcmp(e->d_name, best, n) < 0) memcpy(best, e->d_name, n);
    found = true;
  }
  const bool complete = errno == 0;
  closedir(dir);
  if (!complete) return -1;
  if (found) memcpy(comp, best, n);
  return found;
}

}  // namespace

int DosPathError() {
  return unreadable ? kDosReadFault : kDosPathNotFound;
}

bool DosPathToHost(const char* name, char* out, size_t size) {
  unreadable = false;
  if (size == 0) return false;
  size_t len = 0;
  out[0] = 0;
  const char* p = name;
  if (size_t drive = DosDrivePrefixLength(p)) {
    p += drive;
    if (*p == 0) return AppendBounded(out, size, len, ".", 1);  // bare "X:": the current directory
  }
  if (IsDosSeparator(*p)) {
    if (!AppendBounded(out, size, len, "/", 1)) return false;
    while (IsDosSeparator(*p)) ++p;
  }

  bool prefixExists = true;  // once a component is missing, nothing below it exists
  while (*p) {
    size_t n = 0;
    while (p[n] && !IsDosSeparator(p[n])) ++n;
    size_t start = len;
    if (!AppendBounded(out, size, len, p, n)) return false;
    if (prefixExists) {
      int resolved = ResolveComponent(out, start, n);
      unreadable = resolved < 0;
      if (unreadable) return false;
      prefixExists = resolved != 0;
    }
    p += n;
    if (IsDosSeparator(*p)) {
      if (!AppendBounded(out, size, len, "/", 1)) return false;
      while (IsDosSeparator(*p)) ++p;
    }
  }
  return true;
}
