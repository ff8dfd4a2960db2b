#include "platform/dir_search.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/host/dos_name.h"
#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"

int DosError = 0;

namespace {

// One part (name or extension) of an 8.3 match. '*' takes the rest of the
// part; '?' takes one character, or nothing at the end of the part.
bool MatchPart(const char* pat, size_t patLen, const char* s, size_t sLen) {
  size_t j = 0;
  for (size_t i = 0; i < patLen; ++i) {
    if (pat[i] == '*') return true;
    if (pat[i] == '?') {
      if (j < sLen) ++j;
      continue;
    }
    if (j >= sLen || DosUpper(pat[i]) != DosUpper(s[j])) return false;
    ++j;
  }
  return j == sLen;
}

// Length of the name part of s (len = strlen(s)): everything before the last dot.
size_t NamePartLength(const char* s, size_t len) {
  return LastIndexOf(s, len, '.');
}

// The search order: upper-cased bytes, then raw bytes to separate names that
// differ only in case.
int CompareNames(const char* a, const char* b) {
  int raw = 0;  // the first raw difference, in one pass (no import of strcmp)
  for (size_t i = 0;; ++i) {
    unsigned char ca = static_cast<unsigned char>(DosUpper(a[i]));
    unsigned char cb = static_cast<unsigned char>(DosUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (raw == 0 && a[i] != b[i])
      raw = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    if (ca == 0) return raw;
  }
}

// DOS stores times from 1980 to 2107; anything outside is pinned to an end.
uint32_t PackHostTime(time_t t) {
  struct tm tm;
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return PackDosDateTime(1980, 1, 1, 0, 0, 0);
  if (tm.tm_year > 207) return PackDosDateTime(2107, 12, 31, 23, 59, 58);
  return PackDosDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec);
}

void FillRecord(SearchRec& rec, const char (&name)[sizeof rec.name], const struct stat& st) {
  rec.attr = kFileArchive;
  if (!(st.st_mode & S_IWUSR)) rec.attr |= kFileReadOnly;
  rec.time = PackHostTime(st.st_mtime);
  rec.size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  memcpy(rec.name, name, sizeof rec.name);
}

// 1 for a regular file, or a link to one, under dir; 0 for anything else,
// a dangling link included; -1 when what it is could not be read.
int StatOrdinaryFile(const char* dir, const char* name, struct stat& st) {
  char path[PATH_MAX];
  size_t dirLen = strlen(dir);
  size_t nameLen = strlen(name);
  if (dirLen + 1 + nameLen >= sizeof path) return 0;
  memcpy(path, dir, dirLen);
  path[dirLen] = '/';
  memcpy(path + dirLen + 1, name, nameLen + 1);
  if (stat(path, &st) != 0) return LookupFailed(errno) ? -1 : 0;
  return S_ISREG(st.st_mode);
}

// Finds the smallest matching ordinary file that sorts after rec.name (all
// of them when rec.name is empty). Re-scanning instead of keeping a
// directory stream open needs no state between calls and stays correct when
// the caller deletes the file it was just given. A directory that could not
// be read to the end, or a match whose kind could not be read, is
// kDosReadFault: what it held is not known, which is not "no more files".
void FindFollowing(SearchRec& rec) {
  DIR* dir = opendir(rec.dir);
  if (!dir) {
    DosError = LookupFailed(errno) ? kDosReadFault : kDosPathNotFound;
    return;
  }
  char best[sizeof rec.name] = {};
  struct stat bestStat = {};
  bool found = false;
  bool unread = false;
  for (errno = 0; const dirent* e = readdir(dir); errno = 0) {
    const char* name = e->d_name;
    if (name[0] == '.' || !MatchesWildcard(rec.pattern, name)) continue;
    if (rec.name[0] && CompareNames(name, rec.name) <= 0) continue;
    if (found && CompareNames(name, best) >= 0) continue;
    struct stat st;
    const int kind = StatOrdinaryFile(rec.dir, name, st);
    unread = unread || kind < 0;
    if (kind <= 0) continue;
    memcpy(best, name, strlen(name) + 1);
    bestStat = st;
    found = true;
  }
  unread = unread || errno != 0;
  closedir(dir);
  if (unread || !found) {
    DosError = unread ? kDosReadFault : kDosNoMoreFiles;
    return;
  }
  FillRecord(rec, best, bestStat);
  DosError = 0;
}

// Splits pattern into its directory (resolved to a host path) and its name.
// 0 or the DOS error.
int SplitPattern(const char* pattern, SearchRec& rec) {
  const char* name = pattern + DosDrivePrefixLength(pattern);
  for (const char* p = name; *p; ++p)
    if (IsDosSeparator(*p)) name = p + 1;
  size_t nameLen = strlen(name);
  if (nameLen >= sizeof rec.pattern) return kDosPathNotFound;
  memcpy(rec.pattern, name, nameLen + 1);

  char dosDir[PATH_MAX];
  size_t dirLen = static_cast<size_t>(name - pattern);
  if (dirLen >= sizeof dosDir) return kDosPathNotFound;
  memcpy(dosDir, pattern, dirLen);
  dosDir[dirLen] = 0;
  if (dirLen == 0) {
    memcpy(rec.dir, ".", 2);
    return 0;
  }
  return DosPathToHost(dosDir, rec.dir, sizeof rec.dir) ? 0 : DosPathError();
}

}  // namespace

bool MatchesWildcard(const char* pattern, const char* name) {
  size_t patLen = strlen(pattern);
  size_t nameLen = strlen(name);
  size_t patBase = NamePartLength(pattern, patLen);
  size_t nameBase = NamePartLength(name, nameLen);
  const char* patExt = pattern + patBase + (patBase < patLen);
  const char* nameExt = name + nameBase + (nameBase < nameLen);
  return MatchPart(pattern, patBase, name, nameBase) &&
         MatchPart(patExt, strlen(patExt), nameExt, strlen(nameExt));
}

void FindFirst(const char* pattern, uint8_t /*attrMask*/, SearchRec& rec) {
  rec.name[0] = 0;
  rec.dir[0] = 0;
  DosError = SplitPattern(pattern, rec);
  if (DosError != 0) {
    rec.dir[0] = 0;
    return;
  }
  FindFollowing(rec);
}

void FindNext(SearchRec& rec) {
  if (rec.dir[0] == 0) {
    DosError = kDosNoMoreFiles;
    return;
  }
  FindFollowing(rec);
}
