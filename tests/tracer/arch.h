// What differs between processors: how a seccomp filter names this one, and
// how the tracer changes a stopped call. Each processor has a file of its
// own (arch_*.cpp); everything else is shared.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#if !defined(__x86_64__) && !defined(__aarch64__)
#error "twtrace knows x86-64 and aarch64; another processor needs an arch_*.cpp of its own"
#endif

namespace twtrace {

// The AUDIT_ARCH_* value the kernel gives a filter for this processor's calls.
extern const uint32_t kAuditArch;

// At a call's entry: the call is not made (its number becomes -1).
bool SkipCall(pid_t pid);

// At a call's exit: what it returns (-errno for an error).
bool SetResult(pid_t pid, long value);

}  // namespace twtrace
