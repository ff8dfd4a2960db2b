#include "harness/run_program.h"

#include "harness/child_env.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace twtest {
namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// How often the shuttle looks whether the child has ended.
constexpr int kChildCheckMs = 20;

// Moves data between the parent's pipe ends until both output pipes are
// closed or the deadline passes. Returns false on timeout. Once the child
// has ended, the rest of its process group is ended too: a background
// process it left would otherwise hold the pipes open until the deadline.
bool Shuttle(pid_t pid, int& in, int& out, int& err, std::string_view input, RunResult& result,
             Clock::time_point deadline) {
  size_t written = 0;
  bool groupEnded = false;
  if (input.empty()) CloseFd(in);
  while (out >= 0 || err >= 0) {
    if (!groupEnded && ChildEnded(pid)) {
      kill(-pid, SIGKILL);
      groupEnded = true;
    }
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const int wait = static_cast<int>(std::min<long long>(left.count(), kChildCheckMs));
    if (poll(fds, 3, wait) < 0 && errno != EINTR) return false;
    char buf[4096];
    int* fdOf[2] = {&out, &err};
    std::string* sinkOf[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      if (*fdOf[i] < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(*fdOf[i], buf, sizeof buf);
      if (n > 0) sinkOf[i]->append(buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) CloseFd(*fdOf[i]);
    }
    if (in >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) CloseFd(in);
    }
  }
  CloseFd(in);
  return true;
}

}  // namespace

std::string BinPath(std::string_view name) {
  return std::string(TW_BIN_DIR) + "/" + std::string(name);
}

std::string TracerRefusal() {
  static const std::string refusal = [] {
    RunResult r = RunProgram({.argv = {BinPath("twtrace"), "true"}});
    return r.exitCode == 0 ? std::string()
                           : "twtrace: exit code " + std::to_string(r.exitCode) + ": " + r.err;
  }();
  return refusal;
}

std::mutex& ForkLock() {
  static std::mutex lock;
  return lock;
}

RunResult RunProgram(const RunOptions& options) {
  RunResult result;
  if (options.argv.empty()) return result;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) return result;

  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = ChildEnvironment(options.unsetEnv, options.setEnv);
  std::vector<char*> argvC = CStrings(args);
  std::vector<char*> envC = CStrings(env);
  const char* dir = options.workDir.empty() ? nullptr : options.workDir.c_str();

  std::unique_lock<std::mutex> hold(ForkLock());
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal, even when the tests have one
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (dir != nullptr && chdir(dir) != 0) _exit(126);
    execvpe(argvC[0], argvC.data(), envC.data());
    _exit(127);
  }
  hold.unlock();
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  signal(SIGPIPE, SIG_IGN);  // a child that does not read its input
  int in = inPipe[1], out = outPipe[0], err = errPipe[0];
  if (pid < 0) {
    CloseFd(in), CloseFd(out), CloseFd(err);
    return result;
  }
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  bool finished = Shuttle(pid, in, out, err, options.input, result, deadline);
  CloseFd(in), CloseFd(out), CloseFd(err);
  while (finished && !ChildEnded(pid)) {
    if (Clock::now() >= deadline) finished = false;
    usleep(1000);
  }
  const int exitCode = EndChildGroup(pid);
  if (finished) result.exitCode = exitCode;
  return result;
}

}  // namespace twtest
