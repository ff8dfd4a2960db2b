/*
 * Prepares the environment and null-terminated string arrays for a child process, then polls for
 * its end, kills its group and reaps it.
 */
#include "harness/child_env.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <string_view>

extern char** environ;

namespace twtest {

std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& unset,
    const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> drop = unset;
  // Inherited entries for these names go too, so each overridden name isn't duplicated.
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

// The pointers borrow from strings, which must outlive them unmodified.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

bool ChildEnded(pid_t pid) {
  // Zeroed because WNOHANG succeeds even while the child runs; si_pid then stays 0. WNOWAIT leaves
  // an ended child for EndChildGroup to reap.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;  // no such child: nothing left to wait for
  }
  return info.si_pid == pid;
}

int EndChildGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  // Reaches the child even if it leads no group yet.
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace twtest
