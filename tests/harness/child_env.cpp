#include "harness/child_env.h"

#include <string_view>

extern char** environ;

namespace twtest {

std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& unset,
    const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> drop = unset;
  for (const auto& [name, value] : set) drop.push_back(name);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool skip = false;
    for (const std::string& d : drop) skip = skip || name == d;
    if (!skip) env.emplace_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace twtest
