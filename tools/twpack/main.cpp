#include <cstdio>
#include <string>

#include "twpack.h"

namespace {
void PrintUsage() {
  std::fputs(
      "usage: twpack pack IMAGE RELEASE_DIR OUTPUT   build an installer file\n"
      "       twpack list INSTALLER                  show its header\n"
      "       twpack verify INSTALLER                check its layout (exit 0 when well formed)\n"
      "       twpack extract INSTALLER DIR           write its 19 files into DIR\n",
      stderr);
}
}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pack" && argc == 5) return RunPack(argv[2], argv[3], argv[4]);
  if (command == "list" && argc == 3) return RunList(argv[2]);
  if (command == "verify" && argc == 3) return RunVerify(argv[2]);
  if (command == "extract" && argc == 4) return RunExtract(argv[2], argv[3]);
  PrintUsage();
  return kExitUsage;
}
