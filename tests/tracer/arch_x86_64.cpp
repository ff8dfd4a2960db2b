// x86-64: the call number is orig_rax, the result rax.
#if defined(__x86_64__)
#include <linux/audit.h>
#include <sys/ptrace.h>
#include <sys/user.h>

#include "tracer/arch.h"

namespace twtrace {

const uint32_t kAuditArch = AUDIT_ARCH_X86_64;

bool SkipCall(pid_t pid) {
  user_regs_struct regs;
  // PTRACE_SETREGS replaces the whole register set, so the current one is read first and only one
  // field is changed.
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
  regs.orig_rax = static_cast<unsigned long long>(-1);
  return ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}

bool SetResult(pid_t pid, long value) {
  user_regs_struct regs;
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
  // An error goes in as a negative errno: -5 (EIO) is stored as 0xfffffffffffffffb, which libc
  // turns into -1 and errno.
  regs.rax = static_cast<unsigned long long>(value);
  return ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}

}  // namespace twtrace
#endif
