/*
 * Copies bytes into and out of a traced process with process_vm_readv and process_vm_writev, and
 * looks at its files through /proc/PID paths that the tracer can open itself. Reach builds those
 * paths, and the stat, readlink and realpath calls all go through it, so a relative name resolves
 * against the process's working directory or descriptor, not the tracer's. Nothing is kept between
 * calls: an answer holds only while the process's memory and descriptors stay as they are.
 */
#include "tracer/tracee.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace twtrace {
namespace {

std::string ProcDir(pid_t pid) {
  return "/proc/" + std::to_string(pid);
}

// The process's own /proc entries under the names it uses for them.
std::string OwnProcName(pid_t pid, const std::string& path) {
  for (const char* self : {"/proc/self", "/proc/thread-self"}) {
    const size_t n = strlen(self);
    // The match must end at a slash or at the end of the path, so /proc/selfish is left alone. For
    // pid 42, /proc/self/fd/3 becomes /proc/42/fd/3; unchanged, it would lead to the tracer's own
    // entry.
    if (path.compare(0, n, self) == 0 && (path.size() == n || path[n] == '/'))
      return ProcDir(pid) + path.substr(n);
  }
  return path;
}

}  // namespace

bool ReadMemory(pid_t pid, uint64_t address, void* out, size_t size) {
  iovec local = {out, size};
  iovec remote = {reinterpret_cast<void*>(address), size};
  // A partial copy counts as failure, though some bytes of out may already be overwritten.
  return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool WriteMemory(pid_t pid, uint64_t address, const void* data, size_t size) {
  iovec local = {const_cast<void*>(data), size};
  iovec remote = {reinterpret_cast<void*>(address), size};
  return process_vm_writev(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// Read a page at a time: a string near the end of its mapping may have no
// readable bytes after it.
std::string ReadText(pid_t pid, uint64_t address) {
  constexpr uint64_t kPage = 4096;
  std::string text;
  while (address != 0 && text.size() < PATH_MAX) {
    char chunk[kPage];
    // The first read runs only to the page's end: at 0x1ff0 it takes 16 bytes, and later reads
    // take whole pages.
    const size_t size = kPage - address % kPage;
    if (!ReadMemory(pid, address, chunk, size)) break;
    const void* end = memchr(chunk, 0, size);
    if (end) return text.append(chunk, static_cast<const char*>(end) - chunk);
    text.append(chunk, size);
    address += size;
  }
  return text;
}

std::string Reach(pid_t pid, int dirfd, const std::string& path) {
  if (!path.empty() && path[0] == '/') return OwnProcName(pid, path);
  const std::string base =
      dirfd == AT_FDCWD ? ProcDir(pid) + "/cwd" : ProcDir(pid) + "/fd/" + std::to_string(dirfd);
  return path.empty() ? base : base + "/" + path;
}

bool StatName(pid_t pid, int dirfd, const std::string& path, bool follow, struct stat& st) {
  const std::string reached = Reach(pid, dirfd, path);
  return (follow ? stat(reached.c_str(), &st) : lstat(reached.c_str(), &st)) == 0;
}

bool StatFd(pid_t pid, int fd, struct stat& st) {
  // Following the /proc fd link reaches the open file itself, even after its name was removed.
  return stat(Reach(pid, fd, "").c_str(), &st) == 0;
}

std::string FdPath(pid_t pid, int fd) {
  char target[PATH_MAX];
  const ssize_t n = readlink(Reach(pid, fd, "").c_str(), target, sizeof target - 1);
  return std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string DescribeFd(pid_t pid, int fd) {
  struct stat st;
  if (!StatFd(pid, fd, st)) return "fd=" + std::to_string(fd) + " bad";
  const char* type = S_ISDIR(st.st_mode) ? "dir" : S_ISREG(st.st_mode) ? "file" : "other";
  return "fd=" + std::to_string(fd) + " " + type + " ino=" + std::to_string(st.st_ino) + " " +
         FdPath(pid, fd);
}

bool Split(pid_t pid, int dirfd, const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  std::string part = ".";
  name = path;
  if (slash != std::string::npos) {
    // "/a" splits into "/" and "a", "b" into "." and "b". Only the directory is resolved, so the
    // last component need not exist.
    part = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  char resolved[PATH_MAX];
  if (realpath(Reach(pid, dirfd, part).c_str(), resolved) == nullptr) return false;
  dir = resolved;
  return true;
}

uint64_t InodeAt(pid_t pid, int dirfd, const std::string& path) {
  struct stat st;
  return StatName(pid, dirfd, path, false, st) ? st.st_ino : 0;
}

}  // namespace twtrace
