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

bool FileExists(const char* name) {
  SearchRec rec;
  FindFirst(name, kFileArchive, rec);
  return DosError == 0;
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
  bool gone = true;
  FindFirst(pattern.c_str(), kFileArchive, rec);
  while (DosError == 0) {
    PString path = dir;
    path.Append(rec.name);
    // Read-only or not, in one step: a chmod first would reach every
    // other name of the file, outside the directory too.
    const int err = DosDelete(path.c_str(), true);
    gone = gone && (err == 0 || err == kDosFileNotFound);
    FindNext(rec);
  }
  return gone;
}

const char* RemoveOldProgramFiles() {
  // Plain deletions: a read-only file may stay.
  for (const char* name : kOldProgramFiles)
    if (DosDelete(name) == kDosWriteFault) return name;
  for (const char* pattern : kOldOverlayPatterns)
    if (!DeleteMatching(pattern)) return pattern;
  return nullptr;
}

bool RemovalClears(const char* name) {
  for (const char* pattern : kOldOverlayPatterns)
    if (MatchesWildcard(pattern, name)) return true;
  return false;
}

void HandleOldNodelist() {
  if (!FileExists(kOldNodelist)) return;
  if (FileExists(kNewNodelist)) {
    KitWriteLine("--- NOTE: NODELIST.AUT should be deleted");
    return;
  }
  KitWriteLine("--- NOTE: NODELIST.AUT renamed to TWNL.AUT");
  DosRename(kOldNodelist, kNewNodelist);
}

void DeleteObsoleteFiles() {
  for (const char* name : kObsoleteFiles) DosDelete(name);
}
