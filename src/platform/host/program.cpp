#include "platform/program.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/posix_file.h"

namespace {

int argCount = 0;
char** args = nullptr;
char exePath[PATH_MAX];

// argv[0] can be a bare name found on PATH; the kernel knows the real file.
const char* ExecutablePath() {
  if (exePath[0]) return exePath;
  ssize_t n = readlink("/proc/self/exe", exePath, sizeof exePath - 1);
  if (n > 0) {
    exePath[n] = 0;
    return exePath;
  }
  exePath[0] = 0;
  return (argCount > 0 && args[0]) ? args[0] : "";
}

}  // namespace

mode_t UserUmask = 022;

void InitProgram(int argc, char** argv) {
  argCount = argc;
  args = argv;
  exePath[0] = 0;
  // What the installer creates stays its owner's to change, as read-only is
  // a clear owner-write bit; group and others keep what the umask says.
  UserUmask = umask(0);
  umask(UserUmask & 077);
}

int ParamCount() {
  return argCount > 1 ? argCount - 1 : 0;
}

const char* ParamStr(int index) {
  if (index == 0) return ExecutablePath();
  if (index < 0 || index >= argCount || !args[index]) return "";
  return args[index];
}
