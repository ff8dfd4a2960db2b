// Preloaded (LD_PRELOAD) into a program under test: statvfs and fstatvfs
// report TWTEST_FREE_BYTES bytes free, so a test can give a directory any
// free space without a filesystem of that size. With TWTEST_FREE_UNDER set,
// only paths inside that directory are affected, like a small drive mounted
// there. With TWTEST_FREE_IF_EXISTS set to a path, the figure holds only
// while that file exists, as if whatever made it had filled the drive: a run
// can pass one check and meet the figure at a later one. Without
// TWTEST_FREE_BYTES every call is passed through unchanged.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Whether the figure applies to `path` (the directory itself or below it).
bool Covers(const char* path) {
  const char* under = getenv("TWTEST_FREE_UNDER");
  if (under == nullptr || *under == 0) return true;
  char real[PATH_MAX], root[PATH_MAX];
  if (realpath(path, real) == nullptr || realpath(under, root) == nullptr) return false;
  size_t n = strlen(root);
  return strncmp(real, root, n) == 0 && (real[n] == 0 || real[n] == '/');
}

// Whether the figure holds yet.
bool InForce() {
  const char* made = getenv("TWTEST_FREE_IF_EXISTS");
  return made == nullptr || *made == 0 || access(made, F_OK) == 0;
}

// Blocks of one byte each, so any figure can be given exactly.
template <typename Vfs>
void Report(const char* path, Vfs* vfs) {
  const char* bytes = getenv("TWTEST_FREE_BYTES");
  if (bytes == nullptr || *bytes == 0 || !InForce() || !Covers(path)) return;
  const unsigned long long n = strtoull(bytes, nullptr, 10);
  vfs->f_bsize = vfs->f_frsize = 1;
  vfs->f_bavail = vfs->f_bfree = n;
  if (vfs->f_blocks < n) vfs->f_blocks = n;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The path an open descriptor names, for fstatvfs.
const char* FdPath(int fd, char (&path)[PATH_MAX]) {
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return path;
}

}  // namespace

extern "C" {

int statvfs(const char* path, struct statvfs* vfs) {
  static auto real = Next<int (*)(const char*, struct statvfs*)>("statvfs");
  const int r = real(path, vfs);
  if (r == 0) Report(path, vfs);
  return r;
}

int statvfs64(const char* path, struct statvfs64* vfs) {
  static auto real = Next<int (*)(const char*, struct statvfs64*)>("statvfs64");
  const int r = real(path, vfs);
  if (r == 0) Report(path, vfs);
  return r;
}

int fstatvfs(int fd, struct statvfs* vfs) {
  static auto real = Next<int (*)(int, struct statvfs*)>("fstatvfs");
  char path[PATH_MAX];
  const int r = real(fd, vfs);
  if (r == 0) Report(FdPath(fd, path), vfs);
  return r;
}

int fstatvfs64(int fd, struct statvfs64* vfs) {
  static auto real = Next<int (*)(int, struct statvfs64*)>("fstatvfs64");
  char path[PATH_MAX];
  const int r = real(fd, vfs);
  if (r == 0) Report(FdPath(fd, path), vfs);
  return r;
}

}  // extern "C"
