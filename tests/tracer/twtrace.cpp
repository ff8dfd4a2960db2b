// twtrace PROGRAM [ARGUMENT...]
//
// Runs a program under test as its child, traced at the level of system
// calls, so that it works on any image: dynamic or static, whatever C
// library or none. It numbers the program's calls that change or read a
// file and can fail or kill it at one (fault_points.h), journals what a
// power cut could keep (power_cut_journal.h), and gives directories the
// free space a test names (free_space.h); each is set through the
// environment, which the program inherits unchanged. Programs the program
// starts are followed: journaled and given the free space, but neither
// counted nor faulted.
//
// To whoever started it, the tracer stands for the program: it ends with the
// program's exit code, or by the signal that killed the program. The signals
// a terminal sends its foreground processes (SIGINT, SIGQUIT, SIGTSTP,
// SIGHUP...) reach the program from the terminal as they would untraced; the
// tracer ignores them itself. When the program stops (Ctrl-Z), the tracer
// stops too, so that a shell sees the job stopped; SIGCONT to the job goes
// on with both.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <unordered_map>

#include "tracer/arch.h"
#include "tracer/completion.h"
#include "tracer/fault_points.h"
#include "tracer/free_space.h"
#include "tracer/power_cut_journal.h"
#include "tracer/start_traced.h"
#include "tracer/traced_calls.h"

namespace twtrace {
namespace {

// A traced process (or thread) and the call it is in.
struct Task {
  bool owner = false;
  bool awaitingExit = false;  // resumed to stop again at its call's exit
  Call call;
};

pid_t ownerPid = 0;
std::unordered_map<pid_t, Task> tasks;

pid_t ThreadGroupOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Tgid:", 0) == 0) return static_cast<pid_t>(atol(line.c_str() + 5));
  return pid;
}

Task& TaskOf(pid_t pid) {
  auto found = tasks.find(pid);
  if (found != tasks.end()) return found->second;
  Task& task = tasks[pid];
  task.owner = pid == ownerPid || ThreadGroupOf(pid) == ownerPid;
  return task;
}

void Resume(pid_t pid, const Task& task, int signal) {
  ptrace(task.awaitingExit ? PTRACE_SYSCALL : PTRACE_CONT, pid, nullptr, signal);
}

// A traced call's entry, stopped by the seccomp filter.
void AtEntry(pid_t pid, Task& task) {
  __ptrace_syscall_info info{};
  task.awaitingExit = false;
  if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
      info.op != PTRACE_SYSCALL_INFO_SECCOMP)
    return;
  const TracedCall* spec = FindTracedCall(static_cast<long>(info.seccomp.nr));
  if (spec == nullptr) return;
  Call& call = task.call;
  call = Call{};
  call.pid = pid;
  call.owner = task.owner;
  call.spec = spec;
  for (int i = 0; i < 6; ++i) call.args[i] = info.seccomp.args[i];
  bool exit = false;
  if (task.owner) {
    WatchForComplete(call);
    exit = FaultPointEntry(call);
  }
  exit = JournalEntry(call) || exit;
  exit = FreeSpaceEntry(call) || exit;
  if (call.injected) SkipCall(pid);
  task.awaitingExit = exit;
}

void AtExit(pid_t pid, Task& task) {
  __ptrace_syscall_info info{};
  const bool awaited = task.awaitingExit;
  task.awaitingExit = false;
  if (!awaited || ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
      info.op != PTRACE_SYSCALL_INFO_EXIT)
    return;
  Call& call = task.call;
  long result = static_cast<long>(info.exit.rval);
  if (call.injected) {
    result = -call.injected;
    SetResult(pid, result);
  }
  if (task.owner) FaultPointExit(call, result);
  JournalExit(call, result);
  FreeSpaceExit(call, result);
}

bool Wanted(const TracedCall& call) {
  return FaultPointsWant(call) || JournalWants(call) || FreeSpaceWants(call) ||
         CompletionWants(call);
}

bool IsStopSignal(int signal) {
  return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// The tracer stops by the signal that stopped the program, so that a shell
// sees the job stopped as it would untraced; SIGCONT goes on with both. In a
// process group without a shell to resume it (orphaned) the kernel drops a
// stop by SIGTSTP, SIGTTIN or SIGTTOU, for the program as for the tracer.
void StopAsTheProgram(int signal) {
  struct sigaction dfl {
  }, kept;
  dfl.sa_handler = SIG_DFL;
  sigaction(signal, &dfl, &kept);
  raise(signal);
  sigaction(signal, &kept, nullptr);
}

// One stop of a traced process, handled, and the process let go on.
void AtStop(pid_t pid, int status) {
  Task& task = TaskOf(pid);
  const int signal = WSTOPSIG(status);
  const int event = status >> 16;
  if (signal == (SIGTRAP | 0x80)) {
    AtExit(pid, task);
    Resume(pid, task, 0);
  } else if (event == PTRACE_EVENT_SECCOMP) {
    // Once the chosen fault point is behind, a run that journals nothing
    // and fakes no free space lets every call go on at once.
    const bool wanted = Journaling() || FakingFreeSpace() || (task.owner && !FaultPointsDone());
    task.awaitingExit = false;
    if (wanted) AtEntry(pid, task);
    Resume(pid, task, 0);
  } else if (event == PTRACE_EVENT_STOP && IsStopSignal(signal)) {
    // Stopped as a whole (group-stop): it stays so until SIGCONT, and the
    // tracer hears when that comes.
    ptrace(PTRACE_LISTEN, pid, nullptr, 0);
    if (pid == ownerPid) StopAsTheProgram(signal);
  } else if (event != 0) {
    Resume(pid, task, 0);  // a new process, an exec or a fork, and the end of a stop
  } else {
    Resume(pid, task, signal);  // a signal on its way: it goes on to the process
  }
}

// Ends the tracer as the program ended.
[[noreturn]] void EndAs(int status) {
  EndFaultPoints();
  if (WIFEXITED(status)) exit(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // the program has dumped its core, if any
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(signal, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  exit(128 + signal);
}

void IgnoreTerminalSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP})
    sigaction(signal, &ignore, nullptr);
}

int Trace(char* const argv[]) {
  SetUpFaultPoints();
  SetUpPowerCutJournal();
  SetUpFreeSpace();
  ownerPid = StartTraced(argv, Wanted);
  if (ownerPid < 0) return 125;
  IgnoreTerminalSignals();
  for (;;) {
    int status;
    const pid_t pid = waitpid(-1, &status, __WALL);
    if (pid < 0) {
      if (errno == EINTR) continue;
      perror("twtrace: waitpid");
      EndFaultPoints();
      return 125;
    }
    if (WIFSTOPPED(status)) {
      AtStop(pid, status);
    } else if (pid == ownerPid) {
      EndAs(status);
    } else {
      tasks.erase(pid);
    }
  }
}

}  // namespace
}  // namespace twtrace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: twtrace PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  return twtrace::Trace(argv + 1);
}
