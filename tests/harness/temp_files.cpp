/*
 * Gives tests a scratch directory, small file helpers and a way to make writes run short. The
 * temporary directory is made when the fixture is constructed; EnterTemp moves the process into
 * it, and TearDown moves back out before the fixture's members are destroyed and the tree is
 * deleted. The working directory, umask, file size limit and signal handler belong to the whole
 * process, so the code that changes each one saves the old value.
 */
#include "harness/temp_files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace twtest {

TempDir::TempDir() {
  static std::atomic<int> serial{0};
  const char* base = std::getenv("TMPDIR");
  const std::string prefix = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                             "/tw-" + std::to_string(getpid()) + "-";
  // mkdir fails on a name that exists, so a leftover directory just moves the search to the next
  // number. After 1000 failures path_ stays empty, which EnterTemp reports and the destructor
  // skips.
  for (int tries = 0; tries < 1000 && path_.empty(); ++tries) {
    std::string candidate = prefix + std::to_string(serial++);
    if (mkdir(candidate.c_str(), 0700) == 0) path_ = candidate;
  }
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Tests may leave read-only files and directories behind: make them
  // writable first so removal works for ordinary users too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows a symlink and could alter a file outside this tree.
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDirTest::EnterTemp() {
  ASSERT_FALSE(temp.path().empty()) << "no temporary directory";
  oldCwd_ = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  oldUmask_ = static_cast<int>(umask(022));
}

void TempDirTest::TearDown() {
  // -1 means EnterTemp never set the umask.
  if (oldUmask_ >= 0) umask(static_cast<mode_t>(oldUmask_));
  if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();  // in bulk: a large file byte by byte is slow under ASan
  return bytes.str();
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing, though FileMtime gives
  // -1 for it.
  return lstat(path.c_str(), &st) == 0;
}

int64_t FileMtime(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

bool SetFileMtime(const std::string& path, int64_t seconds) {
  utimbuf times = {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  return utime(path.c_str(), &times) == 0;
}

int FileMode(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

int64_t ReleaseTime() {
  std::tm t{};
  t.tm_year = 1993 - 1900;
  t.tm_mon = 3 - 1;
  t.tm_mday = 1;
  t.tm_hour = 17;
  // A negative value lets mktime work out whether daylight saving applies.
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  oldCur_ = old.rlim_cur;
  oldMax_ = old.rlim_max;
  oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit drops; with the hard limit kept, the destructor can raise it again without
  // privileges.
  small.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit old{};
  old.rlim_cur = oldCur_;
  old.rlim_max = oldMax_;
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler_);
}

}  // namespace twtest
