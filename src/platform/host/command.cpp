#include "platform/command.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/dos_name.h"
#include "platform/host/dos_path.h"
#include "platform/host/posix_file.h"

namespace {

constexpr char kDefaultInterpreter[] = "/bin/sh";
constexpr char kNullDevice[] = "/dev/null";
constexpr char kDefaultPath[] = "/usr/local/bin:/usr/bin:/bin";

// PATH for the child, and the caller's PATH to put back afterwards.
char childPath[PATH_MAX + 8192];
char savedPath[8192];

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The length of the DOS device name NUL (or NUL:) at s when it stands as a
// whole word; 0 otherwise, so "NULL" or "NULFILE" stay as they are.
size_t NulDeviceLength(const char* s) {
  if (DosUpper(s[0]) != 'N' || DosUpper(s[1]) != 'U' || DosUpper(s[2]) != 'L') return 0;
  size_t n = s[3] == ':' ? 4 : 3;
  char next = s[n];
  return (next == 0 || IsBlank(next) || IsOneOf(next, "|&;<>()")) ? n : 0;
}

// Copies command into out, sending each redirection to NUL to /dev/null.
bool TranslateCommand(const char* command, char* out, size_t size) {
  size_t len = 0;
  out[0] = 0;
  for (const char* p = command; *p;) {
    char c = *p++;
    if (!AppendBounded(out, size, len, &c, 1)) return false;
    if (c != '>' && c != '<') continue;
    size_t n = 0;
    while (p[n] == '>') ++n;  // ">>"
    while (IsBlank(p[n])) ++n;
    if (!AppendBounded(out, size, len, p, n)) return false;
    p += n;
    if (size_t nul = NulDeviceLength(p)) {
      if (!AppendBounded(out, size, len, kNullDevice, sizeof kNullDevice - 1)) return false;
      p += nul;
    }
  }
  return true;
}

// The command after a "/c" switch, or null when the tail has none.
const char* CommandOf(const char* tail) {
  while (IsBlank(*tail)) ++tail;
  if (tail[0] != '/' || DosUpper(tail[1]) != 'C' || (tail[2] && !IsBlank(tail[2]))) return nullptr;
  tail += 2;
  while (IsBlank(*tail)) ++tail;
  return tail;
}

// Puts the current directory in front of PATH, as DOS searches it first.
// Done in the parent: between fork and exec only async-signal-safe calls
// are allowed. Returns whether PATH was set before.
bool PrependCurrentDir() {
  const char* old = getenv("PATH");
  bool hadPath = old != nullptr;
  if (hadPath) {
    CopyCut(savedPath, old, sizeof savedPath);
  }
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return hadPath;
  const char* rest = (old && *old) ? savedPath : kDefaultPath;
  size_t len = 0;
  childPath[0] = 0;
  if (AppendBounded(childPath, sizeof childPath, len, cwd, strlen(cwd)) &&
      AppendBounded(childPath, sizeof childPath, len, ":", 1) &&
      AppendBounded(childPath, sizeof childPath, len, rest, strlen(rest)))
    setenv("PATH", childPath, 1);
  return hadPath;
}

void RestorePath(bool hadPath) {
  if (hadPath)
    setenv("PATH", savedPath, 1);
  else
    unsetenv("PATH");
}

// In the child: standard streams on /dev/null, signal handling and the
// umask as found, then the program. Pre: only async-signal-safe calls
// from here on.
[[noreturn]] void ExecChild(char* const argv[]) {
  int null = open(kNullDevice, O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0)
      dup2(null, fd);
    else
      close(fd);
  }
  if (null > 2) close(null);
  // Exec gives every signal the run catches its default action back; one
  // the run was started with ignored stays ignored, as its parent meant.
  sigset_t none{};  // zeroed: empty (no import of sigemptyset)
  sigprocmask(SIG_SETMASK, &none, nullptr);
  umask(UserUmask);
  execvp(argv[0], argv);
  _exit(127);  // cannot be started: skipped without a word
}

void WaitFor(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void RunCommandInterpreter(const char* program, const char* tail) {
  char hostProgram[PATH_MAX];
  const char* chosen = (program && *program) ? program : kDefaultInterpreter;
  if (IsOneOf('/', chosen) || IsOneOf('\\', chosen)) {
    if (!DosPathToHost(chosen, hostProgram, sizeof hostProgram)) return;
  } else {
    CopyCut(hostProgram, chosen, sizeof hostProgram);
  }

  // Without "/c" the interpreter gets no command and ends at once, reading
  // its input from /dev/null.
  char command[1024];
  const char* dosCommand = CommandOf(tail ? tail : "");
  if (dosCommand && !TranslateCommand(dosCommand, command, sizeof command)) return;
  char dashC[] = "-c";
  char* argv[] = {hostProgram, dosCommand ? dashC : nullptr, dosCommand ? command : nullptr,
                  nullptr};

  bool hadPath = PrependCurrentDir();
  pid_t pid = fork();
  if (pid == 0) ExecChild(argv);
  RestorePath(hadPath);
  if (pid > 0) WaitFor(pid);
}
