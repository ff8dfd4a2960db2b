// DOS names: the translation of a DOS-style name into a host path, and the
// 8.3 wildcard matcher, alone and through a directory search.
//
// Input:
//   byte 0, 1    the size of the output buffer (0 to 599)
//   then         a name, up to its first 00 byte
//   the rest     a pattern
// The translation runs in a scratch directory that holds entries differing
// only in case. Properties: the result fits or the call says it does not,
// and a buffer large enough gives the same result; separators become single
// '/'; the result has the name's components, each the same length and the
// same without regard to case; a component is respelled only as an entry
// that exists, the exact spelling first, else the byte-wise smallest; one
// that matches nothing keeps its spelling, and so does everything below it.
// The matcher agrees with the rule stated by position (below), ignores case,
// and a search of the scratch directory returns exactly the ordinary files
// that match, once each, in the order of their upper-cased names.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dir_search.h"
#include "platform/host/dos_path.h"

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
std::string UpperString(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}
bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// Files, directories and links that differ only in case, and the kinds a
// search must pass over.
void MakeTree() {
  for (const char* d : {"sub", "Sub", "sub/Inner", "MIXED", "Mixed", "mixed", "Mixed/deep"})
    mkdir(d, 0755);
  for (const char* f : {"README", "readme.txt", "README.TXT", "TW01.152", "tw01.152.bak", "a.b.c",
                        ".hidden", "noext", "x", "X.Y", "UPPER.DAT", "upper.dat2",
                        "sub/Inner/Deep.TXT", "Mixed/A", "mixed/a", "mixed/B", "tw02.152"}) {
    fuzz::WriteFile(f, "x", 1);
  }
  symlink("noext", "LinkToFile");
  symlink("sub", "linktodir");
  symlink("nowhere", "dangling");
  mkfifo("fifo", 0644);
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && IsSeparator(s[at])) ++at;
    if (at == s.size()) break;
    size_t end = at;
    while (end < s.size() && !IsSeparator(s[end])) ++end;
    parts.push_back(s.substr(at, end - at));
    at = end;
  }
  return parts;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entries of dir (a host path; "" for the current directory) that equal
// name without regard to case.
std::vector<std::string> CaseMatches(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return found;
  while (const dirent* e = readdir(d)) {
    if (UpperString(e->d_name) == UpperString(name)) found.push_back(e->d_name);
  }
  closedir(d);
  return found;
}

void CheckTranslation(const std::string& name, size_t size) {
  static char full[8192];
  FUZZ_CHECK(DosPathToHost(name.c_str(), full, sizeof full), name);
  const std::string result = full;
  std::vector<char> small(size);
  const bool fits = DosPathToHost(name.c_str(), small.data(), size);
  FUZZ_CHECK(fits == (result.size() < size), "fit in " + std::to_string(size));
  if (fits) FUZZ_CHECK(small.data() == result, "result in a smaller buffer");

  std::string rest = name;
  const bool drive =
      rest.size() >= 2 && Upper(rest[0]) >= 'A' && Upper(rest[0]) <= 'Z' && rest[1] == ':';
  if (drive) rest = rest.substr(2);
  if (drive && rest.empty()) {
    FUZZ_CHECK(result == ".", "a bare drive is the current directory");
    return;
  }
  FUZZ_CHECK(result.find('\\') == std::string::npos, "a backslash in " + result);
  FUZZ_CHECK(result.find("//") == std::string::npos, "a doubled separator in " + result);
  const bool absolute = !rest.empty() && IsSeparator(rest[0]);
  FUZZ_CHECK(absolute == (!result.empty() && result[0] == '/'), "root: " + result);

  const std::vector<std::string> given = Split(rest);
  const std::vector<std::string> got = Split(result);
  FUZZ_CHECK(given.size() == got.size(), "components of " + result);
  std::string dir = absolute ? "/" : "";
  bool above = true;  // every component so far exists
  for (size_t i = 0; i < got.size(); ++i) {
    FUZZ_CHECK(got[i].size() == given[i].size() && UpperString(got[i]) == UpperString(given[i]),
               "component " + got[i] + " for " + given[i]);
    if (above) {
      std::vector<std::string> matches = CaseMatches(dir, given[i]);
      if (Exists(dir + given[i])) {
        FUZZ_CHECK(got[i] == given[i], "an existing exact spelling was changed: " + result);
      } else if (!matches.empty()) {
        FUZZ_CHECK(got[i] == *std::min_element(matches.begin(), matches.end()),
                   "not the smallest match: " + result);
      } else {
        FUZZ_CHECK(got[i] == given[i], "a missing component was respelled: " + result);
        above = false;
      }
    } else {
      FUZZ_CHECK(got[i] == given[i], "below a missing component: " + result);
    }
    dir += got[i] + "/";
  }
}

// One part of an 8.3 match, by position: the pattern up to its first '*'
// lines up with the name character for character; '?' takes any character,
// or stands past the name's end; without '*' the name may be no longer than
// the pattern.
bool PartMatches(const std::string& pattern, const std::string& name) {
  const size_t star = pattern.find('*');
  const std::string fixed = pattern.substr(0, star);
  for (size_t i = 0; i < fixed.size(); ++i) {
    if (fixed[i] == '?') continue;
    if (i >= name.size() || Upper(fixed[i]) != Upper(name[i])) return false;
  }
  return star != std::string::npos || name.size() <= fixed.size();
}

// Name and extension split at the last dot.
std::pair<std::string, std::string> Parts(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) return {s, ""};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

bool PlainMatch(const std::string& pattern, const std::string& name) {
  auto [patternName, patternExt] = Parts(pattern);
  auto [nameName, nameExt] = Parts(name);
  return PartMatches(patternName, nameName) && PartMatches(patternExt, nameExt);
}

bool OrdinaryFile(const std::string& name) {
  struct stat st;
  return name[0] != '.' && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Pre: pattern has no separator. A drive prefix ("D:") names the current
// directory, as a bare drive does; the rest is the name pattern.
void CheckSearch(const std::string& pattern) {
  static SearchRec rec;
  const bool drive = pattern.size() >= 2 && Upper(pattern[0]) >= 'A' && Upper(pattern[0]) <= 'Z' &&
                     pattern[1] == ':';
  const std::string namePattern = drive ? pattern.substr(2) : pattern;
  std::vector<std::string> want;
  DIR* d = opendir(".");
  while (const dirent* e = readdir(d)) {
    if (OrdinaryFile(e->d_name) && PlainMatch(namePattern, e->d_name)) want.push_back(e->d_name);
  }
  closedir(d);
  std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = UpperString(a), ub = UpperString(b);
    return ua != ub ? ua < ub : a < b;
  });
  std::vector<std::string> got;
  FindFirst(pattern.c_str(), 0x21, rec);
  while (DosError == 0 && got.size() <= want.size()) {
    got.push_back(rec.name);
    FindNext(rec);
  }
  std::string list;
  for (const std::string& s : got) list += s + " ";
  FUZZ_CHECK(got == want, "search for " + pattern + " found: " + list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::WorkIn workIn(fuzz::ScratchDir());
  static const bool made = (MakeTree(), true);
  (void)made;
  if (size < 2) return 0;
  const size_t outSize = (data[0] | data[1] << 8) % 600;
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t end = input.find('\0');
  const std::string name = input.substr(0, std::min<size_t>(end, 1024));
  const std::string pattern =
      end == std::string::npos ? name : input.substr(end + 1, input.find('\0', end + 1) - end - 1);

  CheckTranslation(name, outSize);

  const std::string lower = [&] {
    std::string s = pattern;
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  }();
  const std::string target = name.empty() ? "README.TXT" : name;
  const bool match = MatchesWildcard(pattern.c_str(), target.c_str());
  FUZZ_CHECK(match == PlainMatch(pattern, target), pattern + " against " + target);
  FUZZ_CHECK(MatchesWildcard(lower.c_str(), UpperString(target).c_str()) == match,
             "case changed the match of " + pattern);

  // A search of the scratch directory: the pattern without directory parts.
  std::string bare;
  for (char c : pattern.substr(0, 64)) {
    if (!IsSeparator(c)) bare += c;
  }
  CheckSearch(bare);
  return 0;
}
