// call_probe DIR [child]: a fixed series of system calls that change and
// read files in DIR, made straight (no C library wrapper in between, as a
// program with a system-call layer of its own makes them), for the tracer's
// tests. It first reads a line from standard input, so that a tracer can
// start counting there, then prints one line a call: its name and 0, or
// the name of the error it got; statfs adds the free bytes it was told.
// With "child", a child process creates and flushes DIR/child between the
// fsync and the rename. Built twice: as a dynamic and as a static image.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

long Report(const char* name, long result) {
  printf("%s %s\n", name, result < 0 ? strerrorname_np(errno) : "0");
  fflush(stdout);
  return result;
}

void MakeChild(const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    const long fd =
        syscall(SYS_openat, AT_FDCWD, (dir + "/child").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    syscall(SYS_fsync, fd);
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  char go[8];
  if (read(STDIN_FILENO, go, sizeof go) <= 0) return 2;

  Report("mkdirat", syscall(SYS_mkdirat, AT_FDCWD, (dir + "/d").c_str(), 0755));
  const long out = Report("openat", syscall(SYS_openat, AT_FDCWD, (dir + "/f").c_str(),
                                            O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644));
  Report("write", syscall(SYS_write, out, "bytes", 5));
  Report("fsync", syscall(SYS_fsync, out));
  close(static_cast<int>(out));
  if (argc > 2 && strcmp(argv[2], "child") == 0) MakeChild(dir);
  Report("renameat",
         syscall(SYS_renameat, AT_FDCWD, (dir + "/f").c_str(), AT_FDCWD, (dir + "/g").c_str()));
  const long list = Report(
      "openat", syscall(SYS_openat, AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  char entries[4096];
  Report("getdents64", syscall(SYS_getdents64, list, entries, sizeof entries));
  struct stat st;
  Report("newfstatat", syscall(SYS_newfstatat, AT_FDCWD, (dir + "/g").c_str(), &st, 0));
  const long in =
      Report("openat", syscall(SYS_openat, AT_FDCWD, (dir + "/g").c_str(), O_RDONLY | O_CLOEXEC));
  char bytes[16];
  Report("read", syscall(SYS_read, in, bytes, sizeof bytes));
  struct statfs fs;
  if (Report("statfs", syscall(SYS_statfs, dir.c_str(), &fs)) == 0)
    printf("free %llu\n", static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize);
  Report("unlinkat", syscall(SYS_unlinkat, AT_FDCWD, (dir + "/g").c_str(), 0));
  return 0;
}
