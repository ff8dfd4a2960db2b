// The release tools follow the conventions of tar and zip: help on standard
// output with exit code 0, a version line, usage errors on standard error
// with exit code 2, and refusals that do not depend on who runs them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bad_inputs.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"

namespace twtest {
namespace {

struct ToolRow {
  const char* name;
  std::vector<std::string> commands;  // every command the usage must list
};
const ToolRow kTools[] = {
    {"twpack",
     {"pack IMAGE RELEASE_DIR OUTPUT", "list INSTALLER", "verify INSTALLER",
      "extract INSTALLER DIR", "verify-install INSTALLER DIR", "check-image IMAGE"}},
    {"twseal", {"seal ARCHIVE", "check ARCHIVE"}},
    {"sample_release", {"sample_release DIR"}},
};

RunResult RunTool(const std::string& tool, std::vector<std::string> args) {
  args.insert(args.begin(), BinPath(tool));
  return RunProgram({.argv = args});
}

TEST(ToolConventions, HelpAndVersionGoToStandardOutput) {
  for (const ToolRow& tool : kTools) {
    SCOPED_TRACE(tool.name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"list", "x", "--help"}}) {
      RunResult r = RunTool(tool.name, args);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind(std::string("Usage: ") + tool.name, 0), 0u) << r.out;
      for (const std::string& command : tool.commands) {
        EXPECT_NE(r.out.find(command), std::string::npos) << command << "\n" << r.out;
      }
      EXPECT_TRUE(std::regex_search(r.out, std::regex("Exit status:\n  0  .*\n(.*\n)*  2  ")))
          << r.out;
    }
    RunResult version = RunTool(tool.name, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex(std::string(tool.name) + R"( \(Tarnwick Install\) \d+\.\d+\n)")))
        << version.out;
  }
}

// The man pages describe the commands that --help lists.
TEST(ToolConventions, ManPagesDescribeEveryCommand) {
  for (const ToolRow& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const std::string page = ReadFile(std::string(TW_SOURCE_DIR) + "/man/" + tool.name + ".1");
    ASSERT_NE(page, "");
    for (const std::string& command : tool.commands) {
      const std::string word = command.substr(0, command.find(' '));
      EXPECT_TRUE(page.find(".B " + word + " ") != std::string::npos ||
                  page.find(".B " + word + "\n") != std::string::npos)
          << word;
    }
    EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
  }
}

TEST(ToolConventions, WrongUsageGoesToStandardErrorWithExitCode2) {
  const std::vector<std::vector<std::string>> rows = {
      {}, {"bogus"}, {"--bogus"}, {"-x", "list", "file"}, {"check"}, {"pack", "a"}};
  for (const ToolRow& tool : kTools) {
    for (const std::vector<std::string>& args : rows) {
      if (tool.name == std::string("sample_release") && args.size() == 1 && args[0] != "--bogus")
        continue;  // one operand is its whole usage
      std::string shown;
      for (const std::string& a : args) shown += " " + a;
      SCOPED_TRACE(tool.name + shown);
      RunResult r = RunTool(tool.name, args);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind(std::string(tool.name) + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("Usage: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
  }
}

// After "--" a name that looks like an option is a file name.
TEST(ToolConventions, DoubleDashEndsTheOptions) {
  TempDir temp;
  RunResult r =
      RunProgram({.argv = {BinPath("twpack"), "list", "--", "-h"}, .workDir = temp.path()});
  ExpectRefusal(r, "twpack", "-h", "No such file or directory");
  r = RunProgram({.argv = {BinPath("twseal"), "--", "check", "--version"}, .workDir = temp.path()});
  ExpectRefusal(r, "twseal", "--version", "No such file or directory");
}

// The rule under test is the permission check itself, which root bypasses:
// as root the tools run as the unprivileged user nobody, from copies where
// that user can reach them.
TEST(ToolConventions, UnreadableFilesAreRefused) {
  TempDir temp;
  std::vector<std::string> asUser;  // runs what follows as an unprivileged user
  std::string bin = TW_BIN_DIR;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
      GTEST_SKIP() << "root reads a file whatever its mode, and there is no user nobody to run "
                      "the tools as";
    asUser = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
              "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    bin = temp / "bin";
    std::filesystem::create_directory(bin);
    for (const char* tool : {"twpack", "twseal"})
      std::filesystem::copy_file(BinPath(tool), bin + "/" + tool);
    std::vector<std::string> probe = asUser;
    probe.insert(probe.end(), {bin + "/twpack", "--version"});
    RunResult r = RunProgram({.argv = probe});
    if (r.exitCode != 0)
      GTEST_SKIP() << "root reads a file whatever its mode, and nobody cannot run the tools in "
                   << bin << " here (exit " << r.exitCode << "): " << r.err;
  }
  auto run = [&](const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> argv = asUser;
    argv.push_back(bin + "/" + tool);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram({.argv = argv});
  };
  const std::string path = temp / "locked";
  ASSERT_TRUE(WriteFile(path, RandomBytes(50000, 1)));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const PathState before = StateOf(path);
  for (const auto& [tool, command] : {std::pair{"twpack", "list"}, std::pair{"twpack", "verify"},
                                      std::pair{"twseal", "seal"}, std::pair{"twseal", "check"}}) {
    SCOPED_TRACE(std::string(tool) + " " + command);
    ExpectRefusal(run(tool, {command, path}), tool, path, "Permission denied");
  }
  ExpectRefusal(run("twpack", {"pack", path, temp / "rel", temp / "out"}), "twpack", path,
                "Permission denied");
  EXPECT_EQ(StateOf(path), before);
}

}  // namespace
}  // namespace twtest
