#include "tracer/start_traced.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tracer/arch.h"
#include "tracer/traced_calls.h"

namespace twtrace {
namespace {

// A call of another processor's set (x32, say) is let through; each traced
// call stops at a PTRACE_EVENT_SECCOMP; everything else runs.
std::vector<sock_filter> Filter(bool (*wanted)(const TracedCall& call)) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  // Each test jumps, on a match, past the tests after it and the ALLOW to
  // the TRACE at the end (a jump of at most 255: the table is far shorter).
  std::vector<long> numbers;
  for (const TracedCall* call = TracedCallsBegin(); call != TracedCallsEnd(); ++call)
    if (wanted(*call)) numbers.push_back(call->number);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const size_t after = numbers.size() - i - 1;
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(numbers[i]),
                               static_cast<uint8_t>(after + 1), 0));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  return program;
}

constexpr long kOptions = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                          PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_TRACESECCOMP |
                          PTRACE_O_EXITKILL;  // no traced process outlives the tracer

// In the child: waits for the tracer to seize it, installs the filter and
// runs the program.
[[noreturn]] void RunChild(int go, sock_fprog* filter, char* const argv[]) {
  char byte;
  if (read(go, &byte, 1) != 1) _exit(126);  // the tracer could not seize it
  close(go);
  // Without privileges a filter needs no_new_privs; the program under test
  // gains none by running anyway.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, filter) != 0) {
    fprintf(stderr, "twtrace: cannot filter the calls of %s: %s\n", argv[0], strerror(errno));
    _exit(126);
  }
  execvp(argv[0], argv);
  fprintf(stderr, "twtrace: cannot run %s: %s\n", argv[0], strerror(errno));
  _exit(127);
}

}  // namespace

pid_t StartTraced(char* const argv[], bool (*wanted)(const TracedCall& call)) {
  std::vector<sock_filter> program = Filter(wanted);
  sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  int go[2];
  if (pipe2(go, O_CLOEXEC) != 0) {
    perror("twtrace: pipe");
    return -1;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    perror("twtrace: fork");
    return -1;
  }
  if (pid == 0) {
    close(go[1]);
    RunChild(go[0], &filter, argv);
  }
  close(go[0]);
  if (ptrace(PTRACE_SEIZE, pid, nullptr, kOptions) != 0) {
    fprintf(stderr, "twtrace: cannot trace %s: %s\n", argv[0], strerror(errno));
    close(go[1]);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  (void)!write(go[1], "g", 1);
  close(go[1]);
  return pid;
}

}  // namespace twtrace
