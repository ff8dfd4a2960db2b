/*
 * Spots the program's "complete" message as a write enters the kernel, by copying the bytes out of
 * the stopped process, and records it in both the log and the journal.
 */
#include "tracer/completion.h"

#include <sys/syscall.h>
#include <sys/uio.h>

#include <string>

#include "tracer/fault_points.h"
#include "tracer/power_cut_journal.h"
#include "tracer/tracee.h"

namespace twtrace {
namespace {

// What a write or writev hands the kernel; "" when it cannot be read.
std::string Written(const Call& call) {
  constexpr size_t kMost = 1 << 16;  // a screen's worth, many times over
  if (call.spec->number == SYS_write) {
    std::string bytes(std::min<size_t>(call.args[2], kMost), '\0');
    return ReadMemory(call.pid, call.args[1], bytes.data(), bytes.size()) ? bytes : "";
  }
  std::string bytes;
  // Pieces are joined, so "comp" and "lete" in neighbouring iovecs still match. Size is tested
  // before each piece and each is capped, so the result stays below 131072 bytes. A failed read
  // keeps what was gathered.
  for (uint64_t i = 0; i < call.args[2] && i < 64 && bytes.size() < kMost; ++i) {
    iovec part;
    if (!ReadMemory(call.pid, call.args[1] + i * sizeof part, &part, sizeof part)) break;
    std::string chunk(std::min<size_t>(part.iov_len, kMost), '\0');
    if (!ReadMemory(call.pid, reinterpret_cast<uint64_t>(part.iov_base), chunk.data(),
                    chunk.size()))
      break;
    bytes += chunk;
  }
  return bytes;
}

}  // namespace

bool CompletionWants(const TracedCall& call) {
  return (Journaling() || LoggingEveryPoint()) &&
         (call.number == SYS_write || call.number == SYS_writev);
}

void WatchForComplete(const Call& call) {
  if (!CompletionWants(*call.spec)) return;
  struct stat st;
  // Tested before the buffer is read, so file writes cost no memory copy.
  if (!StatFd(call.pid, call.Fd(0), st) || S_ISREG(st.st_mode)) return;
  if (Written(call).find("complete") == std::string::npos) return;
  NoteInLog("- write fd=" + std::to_string(call.Fd(0)) + " says complete");
  // The count of fault points so far places the message among the numbered calls.
  JournalComplete(PointsSoFar());
}

}  // namespace twtrace
