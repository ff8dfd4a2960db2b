/*
 * Runs the twpack command named by the first operand. ParseCommandLine deals with the options,
 * main looks the command up in kCommands and checks the operand count, and Guarded calls the
 * command's function and turns standard exceptions into a refusal. The command's own return value
 * becomes the exit status of the program.
 */
#include <string>
#include <vector>

#include "twpack.h"

// Fail and the usage errors take the program name from here. The operands are spelled out in the
// synopsis, in the description and again in kCommands, so a changed command needs all three edited
// together.
const twtool::Tool kTwpack = {
    .name = "twpack",
    .synopsis =
        "Usage: twpack pack IMAGE RELEASE_DIR OUTPUT\n"
        "       twpack list INSTALLER\n"
        "       twpack verify INSTALLER\n"
        "       twpack extract INSTALLER DIR\n"
        "       twpack verify-install INSTALLER DIR\n"
        "       twpack check-image IMAGE\n"
        "       twpack --help | --version\n",
    .description =
        "Builds, lists, verifies and unpacks Tarnwick installer files, and checks\n"
        "installations against them.\n"
        "\n"
        "Commands:\n"
        "  pack IMAGE RELEASE_DIR OUTPUT  build an installer file from the installer\n"
        "                                 program IMAGE and the 19 release files in\n"
        "                                 RELEASE_DIR (names in any case)\n"
        "  list INSTALLER                 show the header: sizes, offsets, keys, names\n"
        "  verify INSTALLER               check every layout rule\n"
        "  extract INSTALLER DIR          write the 19 release files into DIR\n"
        "  verify-install INSTALLER DIR   compare the 19 release files installed in DIR\n"
        "                                 with INSTALLER's: one line for each that\n"
        "                                 differs, its flags first: S size, M not a\n"
        "                                 regular file, 5 bytes, L a symbolic link (not\n"
        "                                 followed), T date; . matches, ? not tested;\n"
        "                                 \"missing\" when it is not there\n"
        "  check-image IMAGE              check that the installer program IMAGE holds\n"
        "                                 the key block in place, no key byte 00 (the\n"
        "                                 build runs it on every image it links)\n",
    .exitStatus =
        "  0  done; for verify, the file is well formed; for check-image, the keys are\n"
        "     in place; for verify-install, all 19 files match\n"
        "  1  refused or failed: a file that is missing, unreadable, not a Tarnwick\n"
        "     installer file or malformed, or a write that failed; for\n"
        "     verify-install, a release file that differs or cannot be read\n"
        "  2  wrong usage; for verify-install, also trouble: the installer file or\n"
        "     DIR missing, unreadable or malformed, so nothing was compared\n",
};

namespace {
// One row per command: how it is called and what runs it.
struct Command {
  const char* name;
  const char* operandNames;  // as the synopsis gives them
  size_t operands;           // after the command word
  // Receives the whole operand list with the command word at args[0], so the command's first
  // operand is args[1]. It is a plain function pointer, as Guarded expects, so the lambdas below
  // cannot capture anything.
  int (*run)(const std::vector<std::string>& args);
};

// The lambdas index their arguments without a check of their own and rely on main having compared
// the count first. A row's number must therefore cover the highest index its lambda uses: pack
// reads up to a[3] and states 3.
constexpr Command kCommands[] = {
    {"pack", "IMAGE RELEASE_DIR OUTPUT", 3,
     [](const std::vector<std::string>& a) { return RunPack(a[1], a[2], a[3]); }},
    {"list", "INSTALLER", 1, [](const std::vector<std::string>& a) { return RunList(a[1]); }},
    {"verify", "INSTALLER", 1, [](const std::vector<std::string>& a) { return RunVerify(a[1]); }},
    {"extract", "INSTALLER DIR", 2,
     [](const std::vector<std::string>& a) { return RunExtract(a[1], a[2]); }},
    {"verify-install", "INSTALLER DIR", 2,
     [](const std::vector<std::string>& a) { return RunVerifyInstall(a[1], a[2]); }},
    {"check-image", "IMAGE", 1,
     [](const std::vector<std::string>& a) { return RunCheckImage(a[1]); }},
};
}  // namespace

int main(int argc, char** argv) {
  const twtool::CommandLine line = twtool::ParseCommandLine(kTwpack, argc, argv);
  // Asks whether a code is set, not whether it is nonzero: after --help it holds 0 and the program
  // must still end here.
  if (line.exitCode) return *line.exitCode;
  const std::vector<std::string>& args = line.operands;
  if (args.empty()) return twtool::UsageError(kTwpack, "no command given");
  for (const Command& command : kCommands) {
    // The comparison is exact, so "LIST" is an unknown command.
    if (args[0] != command.name) continue;
    // The command word counts too: pack takes 3 operands, so args must hold 4.
    if (args.size() != command.operands + 1) {
      return twtool::UsageError(kTwpack, "wrong number of operands: usage is 'twpack " + args[0] +
                                             " " + command.operandNames + "'");
    }
    return twtool::Guarded(kTwpack, command.run, args);
  }
  // Reached only when no row matched, since a matching row returns from inside the loop.
  return twtool::UsageError(kTwpack, "unknown command " + twtool::Quoted(args[0]));
}
