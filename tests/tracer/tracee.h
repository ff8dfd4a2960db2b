// A stopped traced process as the tracer sees it: its memory, and what its
// descriptors and the names it passes lead to, reached through /proc/PID.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace twtrace {

bool ReadMemory(pid_t pid, uint64_t address, void* out, size_t size);
bool WriteMemory(pid_t pid, uint64_t address, const void* data, size_t size);

// A string the process passes; "" when it cannot be read.
std::string ReadText(pid_t pid, uint64_t address);

// Where the tracer reaches a name the process gives relative to dirfd
// (AT_FDCWD: its working directory), or an empty name: dirfd itself.
std::string Reach(pid_t pid, int dirfd, const std::string& path);

// What a name leads to, the last link followed or not; false when nothing.
bool StatName(pid_t pid, int dirfd, const std::string& path, bool follow, struct stat& st);
bool StatFd(pid_t pid, int fd, struct stat& st);

// The path a descriptor was opened by, as the kernel tells it.
std::string FdPath(pid_t pid, int fd);

// "fd=N TYPE ino=I PATH", TYPE being file, dir or other; "fd=N bad" when
// the descriptor is not open.
std::string DescribeFd(pid_t pid, int fd);

// The absolute directory of a name (relative to dirfd) and its last
// component; false when the directory cannot be resolved.
bool Split(pid_t pid, int dirfd, const std::string& path, std::string& dir, std::string& name);

// The inode a name leads to, its last link not followed; 0 when none.
uint64_t InodeAt(pid_t pid, int dirfd, const std::string& path);

// A device, a pipe or a socket: what the terminal and its like are.
inline bool IsSpecial(const struct stat& st) {
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
}

}  // namespace twtrace
