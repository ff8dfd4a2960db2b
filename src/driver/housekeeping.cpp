#include "driver/housekeeping.h"

#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/kit.h"

namespace {

constexpr const char* kOldProgramFiles[] = {
    "TW.EXE", "TWMAILER.EXE", "TWMAILER.OVR", "TWEDIT.EXE", "TWEDIT.OVR", "TWUTIL.EXE",
};

constexpr const char* kOldOverlayPatterns[] = {
    "TW00*.1*", "TW01*.1*", "TW02*.1*", "TW03*.1*", "TW04*.1*", "TW05*.1*",
};

// 8.3 names of up to 12 characters, held in place.
constexpr char kObsoleteFiles[][13] = {
    "TW152OS2.EXE", "DATABASE.DAT", "DATABASE.IX",  "TWNODEL.DAT",  "TWNODEL.IX",
    "TWQUEUE.DAT",  "TWQUEUE.IX",   "ORDER-TW.USA", "ORDER-TW.EUR", "ORDER-TW.AUS",
};

constexpr const char* kOldNodelist = "NODELIST.AUT";
constexpr const char* kNewNodelist = "TWNL.AUT";

// 1 when an ordinary file of the name is there, 0 when none is, -1 when the
// directory could not be read.
int LookUp(const char* name) {
  SearchRec rec;
  FindFirst(name, kFileArchive, rec);
  return DosError == 0 ? 1 : DosError == kDosReadFault ? -1 : 0;
}

}  // namespace

PString DirectoryPart(const PString& path) {
  PString dir;
  for (int i = path.len - 1; i >= 0; --i) {
    if (path[i] == '\\') {
      dir.Assign(path.text, i + 1);
      break;
    }
  }
  return dir;
}

bool DeleteMatching(const PString& pattern) {
  PString dir = DirectoryPart(pattern);
  SearchRec rec;
  FindFirst(pattern.c_str(), kFileArchive, rec);
  while (DosError == 0) {
    PString path = dir;
    path.Append(rec.name);
    // Read-only or not, in one step: a chmod first would reach every
    // other name of the file, outside the directory too.
    if (DosDelete(path.c_str(), true) == kDosReadFault) return false;
    FindNext(rec);
  }
  return DosError != kDosReadFault;
}

bool RemoveOldProgramFiles() {
  // Plain deletions: a read-only file may stay.
  for (const char* name : kOldProgramFiles)
    if (DosDelete(name) == kDosReadFault) return false;
  for (const char* pattern : kOldOverlayPatterns)
    if (!DeleteMatching(pattern)) return false;
  return true;
}

bool RemovalClears(const char* name) {
  for (const char* pattern : kOldOverlayPatterns)
    if (MatchesWildcard(pattern, name)) return true;
  return false;
}

bool HandleOldNodelist() {
  const int old = LookUp(kOldNodelist);
  const int now = old > 0 ? LookUp(kNewNodelist) : 0;
  if (old <= 0 || now < 0) return old == 0;
  if (now > 0) {
    KitWriteLine("--- NOTE: NODELIST.AUT should be deleted");
    return true;
  }
  KitWriteLine("--- NOTE: NODELIST.AUT renamed to TWNL.AUT");
  return DosRename(kOldNodelist, kNewNodelist) != kDosReadFault;
}

bool DeleteObsoleteFiles() {
  for (const char* name : kObsoleteFiles)
    if (DosDelete(name) == kDosReadFault) return false;
  return true;
}
