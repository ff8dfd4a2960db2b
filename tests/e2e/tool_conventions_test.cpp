// The release tools follow the conventions of tar and zip: help on standard
// output with exit code 0, a version line, usage errors on standard error
// with exit code 2, and refusals that do not depend on who runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bad_inputs.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "installer_fixture.h"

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
    {"twsample", {"twsample DIR"}},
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

// Wrong usage is two lines on standard error, as GNU tools give it: what is
// wrong, quoting what the tool could not make sense of, and where to look.
TEST(ToolConventions, WrongUsageGoesToStandardErrorWithExitCode2) {
  const struct {
    std::vector<std::string> args;
    const char* problem[3];  // for twpack, twseal, twsample; nullptr: its right usage
  } rows[] = {
      {{}, {"no command given", "no command given", "give one DIR"}},
      {{"bogus"}, {"unknown command 'bogus'", "unknown command 'bogus'", nullptr}},
      {{"--bogus"},
       {"unknown option '--bogus'", "unknown option '--bogus'", "unknown option '--bogus'"}},
      {{"-x", "list", "file"},
       {"unknown option '-x'", "unknown option '-x'", "unknown option '-x'"}},
      {{"check"},
       {"unknown command 'check'", "wrong number of operands: usage is 'twseal check ARCHIVE'",
        nullptr}},
      {{"pack", "a"},
       {"wrong number of operands: usage is 'twpack pack IMAGE RELEASE_DIR OUTPUT'",
        "unknown command 'pack'", "give one DIR"}},
  };
  for (int t = 0; t < 3; ++t) {
    const std::string tool = kTools[t].name;
    for (const auto& row : rows) {
      if (row.problem[t] == nullptr) continue;
      std::string shown;
      for (const std::string& a : row.args) shown += " " + a;
      SCOPED_TRACE(tool + shown);
      RunResult r = RunTool(tool, row.args);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, tool + ": " + row.problem[t] + "\nTry '" + tool +
                           " --help' for more information.\n");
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
// each refusal names the path that failed and gives the system's own reason,
// and changes nothing.
TEST(ToolConventions, RefusalsGiveTheSystemsReason) {
  TempDir temp;
  const OrdinaryUser user(temp);
  if (!user.skipReason().empty()) GTEST_SKIP() << user.skipReason();
  const std::string installer = temp / "TW152OS2.EXE";
  std::filesystem::copy_file(Release().installer, installer);
  const std::string image = temp / "twinstall";
  std::filesystem::copy_file(BinPath("twinstall"), image);
  const std::string release = temp / "release";
  ASSERT_EQ(RunProgram({.argv = {BinPath("twsample"), release}}).exitCode, 0);
  const std::string unreadable = temp / "unreadable";
  ASSERT_TRUE(WriteFile(unreadable, RandomBytes(50000, 1)));
  ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
  // A directory that takes no new names, holding an archive.
  const std::string locked = temp / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_TRUE(WriteFile(locked + "/a.zip", ReadFile(Release().archive)));
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

  const std::string denied = "Permission denied";
  const struct {
    const char* tool;
    std::vector<std::string> args;
    std::string path;  // the one the refusal names
  } rows[] = {
      {"twpack", {"list", unreadable}, unreadable},
      {"twpack", {"verify", unreadable}, unreadable},
      {"twpack", {"verify-install", unreadable, release}, unreadable},
      {"twpack", {"pack", unreadable, release, temp / "out"}, unreadable},
      {"twseal", {"seal", unreadable}, unreadable},
      {"twseal", {"check", unreadable}, unreadable},
      {"twpack", {"pack", image, release, locked + "/out"}, locked + "/out"},
      {"twpack", {"extract", installer, locked + "/x"}, locked + "/x"},
      {"twpack", {"extract", installer, locked}, locked + "/TW.EXE"},
      {"twseal", {"seal", locked + "/a.zip"}, locked + "/a.zip"},
      {"twsample", {locked + "/r"}, locked + "/r"},
      {"twsample", {locked}, locked + "/TW.EXE"},
  };
  const PathState unreadableBefore = StateOf(unreadable);
  const std::map<std::string, PathState> lockedBefore = {{"", StateOf(locked)},
                                                         {"a.zip", StateOf(locked + "/a.zip")}};
  for (const auto& row : rows) {
    std::string shown = row.tool;
    for (const std::string& arg : row.args) shown += " " + arg;
    SCOPED_TRACE(shown);
    const RunResult r = user.Run(row.tool, row.args);
    ExpectRefusal(r, row.tool, row.path, denied,
                  row.args[0] == "verify-install" ? 2 : 1);  // 2: nothing was compared
    EXPECT_EQ(StateOf(unreadable), unreadableBefore);
    EXPECT_EQ(StateOf(locked), lockedBefore.at(""));
    EXPECT_EQ(StateOf(locked + "/a.zip"), lockedBefore.at("a.zip"));
  }
}

// Each file a tool writes is on the disk before it takes its name, and the
// name is on the disk before the tool ends: after its rename comes a flush
// of the directory that holds it, as the tracer's journal shows.
TEST(ToolConventions, OutputsAreOnTheDiskOnceNamed) {
  SKIP_UNLESS_TRACING();
  TempDir temp;
  const std::string release = temp / "release";
  ASSERT_EQ(RunProgram({.argv = {BinPath("twsample"), release}}).exitCode, 0);
  const std::string sealDir = temp / "seal";
  std::filesystem::create_directory(sealDir);
  std::filesystem::copy_file(Release().archive, sealDir + "/TW152OS2.ZIP");
  const struct {
    const char* tool;
    std::vector<std::string> args;
    std::string dir;  // where the outputs are named
    int outputs;
  } rows[] = {
      {"twseal", {"seal", sealDir + "/TW152OS2.ZIP"}, sealDir, 1},
      {"twpack",
       {"pack", BinPath("twinstall"), release, temp / "pack/TW152OS2.EXE"},
       temp / "pack",
       1},
      {"twpack", {"extract", Release().installer, temp / "extract"}, temp / "extract", 19},
      {"twsample", {temp / "sample"}, temp / "sample", 19},
  };
  std::filesystem::create_directory(temp / "pack");
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.tool) + " " + row.args[0]);
    const std::string journal = temp / "journal";
    std::filesystem::remove_all(journal);
    std::filesystem::create_directory(journal);
    std::vector<std::string> argv = {BinPath("twtrace"), BinPath(row.tool)};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    // The leak checker of a sanitizer build cannot work under a tracer.
    const RunResult r =
        RunProgram({.argv = argv,
                    .setEnv = {{"TWFAULT_JOURNAL", journal}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string dir = std::filesystem::canonical(row.dir);
    // "N rename INO DIR NAME DIR NAME", "N fsync INO ...", "N dirsync DIR".
    std::vector<std::vector<std::string>> lines;
    std::istringstream text(ReadFile(journal + "/journal"));
    for (std::string line; std::getline(text, line);) {
      std::istringstream words(line);
      lines.emplace_back(std::istream_iterator<std::string>(words),
                         std::istream_iterator<std::string>());
    }
    int named = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::vector<std::string>& l = lines[i];
      if (l.size() < 7 || l[1] != "rename" || l[5] != dir) continue;
      ++named;
      SCOPED_TRACE("the rename to " + l[6]);
      bool flushedBefore = false, dirFlushedAfter = false;
      for (size_t j = 0; j < i; ++j)
        flushedBefore |= lines[j].size() > 2 && lines[j][1] == "fsync" && lines[j][2] == l[2];
      for (size_t j = i + 1; j < lines.size(); ++j)
        dirFlushedAfter |= lines[j].size() > 2 && lines[j][1] == "dirsync" && lines[j][2] == dir;
      EXPECT_TRUE(flushedBefore);
      EXPECT_TRUE(dirFlushedAfter);
    }
    EXPECT_EQ(named, row.outputs) << ReadFile(journal + "/journal");
  }
}

}  // namespace
}  // namespace twtest
