/*
 * Turns a command line into operands or a finished exit code, and prints help, version and errors
 * in one style. The error printers return the exit code that belongs to their message, so a caller
 * can print and return in one statement.
 */
#include "tool_cli.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace twtool {

namespace {
// The exit status text is printed last with nothing after it, so it must bring its own final
// newline.
void PrintHelp(const Tool& tool) {
  std::printf(
      "%s\n%s\n"
      "Options:\n"
      "  -h, --help   show this help and exit\n"
      "  --version    show the version and exit\n"
      "  --           end of options: what follows is a command or a file name\n"
      "\n"
      "Exit status:\n%s",
      tool.synopsis, tool.description, tool.exitStatus);
}
}  // namespace

// The first argument that settles the matter wins: "--help --bogus" prints the help and gives 0,
// "--bogus --help" gives 2.
CommandLine ParseCommandLine(const Tool& tool, int argc, char** argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An empty argument counts as an operand, so the ones after it keep their places.
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      line.operands.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--help" || arg == "-h") {
      PrintHelp(tool);
      line.exitCode = kExitOk;
      return line;
    } else if (arg == "--version") {
      std::printf("%s (Tarnwick Install) %s\n", tool.name, TW_VERSION);
      line.exitCode = kExitOk;
      return line;
    } else {
      line.exitCode = UsageError(tool, "unknown option " + Quoted(arg));
      return line;
    }
  }
  return line;
}

std::string Quoted(const std::string& word) {
  return "'" + word + "'";
}

int UsageError(const Tool& tool, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool.name,
               problem.c_str(), tool.name);
  return kExitUsage;
}

std::string CannotError(const char* verb, const std::string& path, int error) {
  return std::string("cannot ") + verb + " " + path + ": " + std::strerror(error);
}

int Refuse(const Tool& tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool.name, message.c_str());
  return kExitFailed;
}

int Guarded(const Tool& tool, int (*body)(const std::vector<std::string>& operands),
            const std::vector<std::string>& operands) {
  try {
    return body(operands);
  } catch (const std::bad_alloc&) {
    return Refuse(tool, "out of memory");
  } catch (const std::exception& e) {
    return Refuse(tool, e.what());
  }
}

}  // namespace twtool
