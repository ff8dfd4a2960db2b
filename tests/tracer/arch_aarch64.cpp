// aarch64: the call number has a register set of its own (NT_ARM_SYSTEM_CALL);
// the result is x0.
#if defined(__aarch64__)
#include <elf.h>
#include <linux/audit.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>

#include "tracer/arch.h"

namespace twtrace {

const uint32_t kAuditArch = AUDIT_ARCH_AARCH64;

bool SkipCall(pid_t pid) {
  int number = -1;
  iovec io = {&number, sizeof number};
  return ptrace(PTRACE_SETREGSET, pid, NT_ARM_SYSTEM_CALL, &io) == 0;
}

bool SetResult(pid_t pid, long value) {
  user_regs_struct regs;
  iovec io = {&regs, sizeof regs};
  if (ptrace(PTRACE_GETREGSET, pid, NT_PRSTATUS, &io) != 0) return false;
  regs.regs[0] = static_cast<unsigned long long>(value);
  return ptrace(PTRACE_SETREGSET, pid, NT_PRSTATUS, &io) == 0;
}

}  // namespace twtrace
#endif
