// Readable names for the rows of parameterised tests, so that ctest and a
// failure name the case: "release file missing" becomes ReleaseFileMissing.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace twtest {

// The words as one identifier: letters and digits kept, the first letter of
// each word upper-cased, everything else dropped.
inline std::string CaseName(std::string_view words) {
  std::string name;
  bool wordStart = true;
  for (char c : words) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(u)) : c;
    wordStart = false;
  }
  return name;
}

}  // namespace twtest
