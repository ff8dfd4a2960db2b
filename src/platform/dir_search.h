// Find first / find next over one directory with DOS 8.3 wildcards.
#pragma once

#include <cstdint>

enum DosAttribute : uint8_t {
  kFileReadOnly = 0x01,
  kFileHidden = 0x02,
  kFileSystem = 0x04,
  kFileDirectory = 0x10,
  kFileArchive = 0x20,
};

// One search result, and the place of the search in its directory. A fresh
// record is empty, as DOS leaves a new search record; FindFirst fills it.
// (A constexpr constructor, not member initializers: those made every
// declaration copy a 4.6 KB template of zeros into place, and this one lets
// a static record be zeroed at compile time, without a guard.)
struct SearchRec {
  constexpr SearchRec() : attr(0), time(0), size(0), name(), dir(), pattern() {}

  uint8_t attr;    // kFileReadOnly when the owner-write bit is clear, plus kFileArchive
  uint32_t time;   // last-write time, packed DOS date (high 16) and time (low 16), local
  int32_t size;    // clamped to 2^31 - 1
  char name[256];  // the host name as it stands

  // Search position, private to the platform layer.
  char dir[4096];
  char pattern[256];
};

// 0 when the last FindFirst/FindNext found an entry, nonzero otherwise:
// kDosReadFault when the directory could not be read, so that what it holds
// is not known (never "no more files").
extern int DosError;

// Only ordinary files are found: regular files, or links to regular files,
// whose names do not start with '.'. The attribute mask (20h or 21h in every
// call) does not widen that. Matches come in byte order of their upper-cased
// names, so "the first file found" is the same on every run.
void FindFirst(const char* pattern, uint8_t attrMask, SearchRec& rec);
void FindNext(SearchRec& rec);

// DOS 8.3 wildcard match of one name against one pattern, without regard to
// case: each is split at its last dot into name and extension; '*' matches the
// rest of its part, '?' one character or the end of its part.
bool MatchesWildcard(const char* pattern, const char* name);
