#include "fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/video.h"

extern "C" [[noreturn]] void __real_exit(int code);

namespace fuzz {
namespace {
bool catching = false;

// $TMPDIR when set; else /dev/shm where the machine has one, since a file
// there never waits for a disk: a replacing save syncs its file, and the
// state file target ran 1,580 inputs per processor second on ext4 against
// 5,100 there (and 84 against 1,200 per second passed, on a busy machine);
// else /tmp.
std::string ScratchBase() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) return tmp;
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
  return "/tmp";
}

std::string MakeScratchDir() {
  std::string pattern = ScratchBase() + "/twfuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail(__FILE__, __LINE__, "cannot make " + pattern);
  return pattern;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}
}  // namespace

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n%s:%d: property broken: %s\n", file, line, what.c_str());
  std::abort();
}

ProgramEndCatcher::ProgramEndCatcher() {
  catching = true;
}
ProgramEndCatcher::~ProgramEndCatcher() {
  catching = false;
}

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  // Registered once the path exists, so it runs before the path goes away.
  static const bool removeAtExit =
      std::atexit([] { nftw(ScratchDir().c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }) == 0;
  (void)removeAtExit;
  return dir;
}

WorkIn::WorkIn(const std::string& dir) : saved_(open(".", O_RDONLY | O_DIRECTORY)) {
  if (saved_ < 0 || chdir(dir.c_str()) != 0) Fail(__FILE__, __LINE__, "cannot enter " + dir);
}
WorkIn::~WorkIn() {
  if (fchdir(saved_) != 0) Fail(__FILE__, __LINE__, "cannot return to the directory");
  close(saved_);
}

void EmptyDir(const std::string& dir) {
  nftw(
      dir.c_str(),
      [](const char* path, const struct stat*, int, struct FTW* ftw) {
        return ftw->level == 0 ? 0 : remove(path);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) break;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return close(fd) == 0 && size == 0;
}

bool ReadFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

std::string ScreenRow(int row) {
  std::string text;
  for (int col = 0; col < kScreenCols; ++col)
    text += static_cast<char>(VideoMemory[(row * kScreenCols + col) * 2]);
  return text;
}

}  // namespace fuzz

// The code under test ends the run with exit(); see ProgramEndCatcher.
extern "C" void __wrap_exit(int code) {
  if (fuzz::catching) throw fuzz::ProgramEnded{code};
  __real_exit(code);
}
