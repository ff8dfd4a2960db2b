// Outside programs through the command interpreter, as real child processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/command.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

// Records how it was started: its arguments, one per line in brackets, then
// its directory and PATH.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > record.txt\n"
    "pwd >> record.txt\n"
    "printf '%s\\n' \"$PATH\" >> record.txt\n";

class CommandTest : public TempCwdTest {
 protected:
  void SetUp() override {
    TempCwdTest::SetUp();
    const char* path = getenv("PATH");
    hadPath_ = path != nullptr;
    if (hadPath_) path_ = path;
  }
  void TearDown() override {
    if (hadPath_) setenv("PATH", path_.c_str(), 1);
    TempCwdTest::TearDown();
  }

  // What the child's PATH holds after the current directory.
  std::string RestOfPath() const {
    return hadPath_ && !path_.empty() ? path_ : "/usr/local/bin:/usr/bin:/bin";
  }

  bool hadPath_ = false;
  std::string path_;
};

TEST_F(CommandTest, RunsComspecWithDashCInCurrentDirectory) {
  Put("rec.sh", kRecorder, 0755);
  // The interpreter is named the DOS way: upper case, backslashes.
  std::string comspec = "C:" + Upper(dir_) + "\\REC.SH";
  RunCommandInterpreter(comspec.c_str(), "/c TW EXPORT TARNWIK.AUT >NUL");
  EXPECT_EQ(Slurp("record.txt"), "[-c]\n[TW EXPORT TARNWIK.AUT >/dev/null]\n" + dir_ + "\n" + dir_ +
                                     ":" + RestOfPath() + "\n");
  const char* after = getenv("PATH");  // the installer's own PATH is unchanged
  EXPECT_EQ(after != nullptr, hadPath_);
  if (after) {
    EXPECT_EQ(after, path_);
  }
}

TEST_F(CommandTest, SendsRedirectionsToNulToDevNull) {
  Put("rec.sh", kRecorder, 0755);
  struct Case {
    const char* tail;
    const char* command;
  };
  const Case cases[] = {
      {"/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL", "PKZIP OLD-CFG.ZIP *.AUT *.DSI >/dev/null"},
      {"/C x > nul", "x > /dev/null"},
      {"/c x >>NUL: 2>Nul", "x >>/dev/null 2>/dev/null"},
      {"/c x <NUL|y", "x </dev/null|y"},
      {"/c x >NULL", "x >NULL"},              // another name
      {"/c echo NUL >out", "echo NUL >out"},  // not a redirection
      {"  /c   x", "x"},
  };
  for (const Case& c : cases) {
    RunCommandInterpreter("./rec.sh", c.tail);
    std::string record = Slurp("record.txt");
    EXPECT_TRUE(record.starts_with(std::string("[-c]\n[") + c.command + "]\n"))
        << c.tail << " gave " << record;
  }
}

TEST_F(CommandTest, WithoutComspecUsesBinShAndFindsProgramsInCurrentDirectory) {
  // "TW" is found in the current directory, as DOS finds it first.
  Put("TW", "#!/bin/sh\necho \"$@\" > exported.txt\n", 0755);
  RunCommandInterpreter("", "/c TW EXPORT TARNWIK.AUT >NUL");
  EXPECT_EQ(Slurp("exported.txt"), "EXPORT TARNWIK.AUT\n");
  EXPECT_FALSE(fs::exists("NUL"));
  EXPECT_FALSE(fs::exists("nul"));
}

TEST_F(CommandTest, WaitsForTheChild) {
  RunCommandInterpreter("", "/c sleep 0.2; echo done > done.txt");
  EXPECT_EQ(Slurp("done.txt"), "done\n");
}

TEST_F(CommandTest, ProgramThatCannotStartIsSkipped) {
  RunCommandInterpreter("/nonexistent/COMMAND.COM", "/c echo hi > out.txt");
  RunCommandInterpreter("C:\\NOWHERE\\COMMAND.COM", "/c echo hi > out.txt");
  Put("noexec.sh", "#!/bin/sh\necho hi > out.txt\n", 0644);
  RunCommandInterpreter("./noexec.sh", "/c x");
  EXPECT_FALSE(fs::exists("out.txt"));
}

// Nothing the child prints may reach the installer's terminal, and it must
// not read the installer's input.
TEST_F(CommandTest, ChildStreamsGoToDevNull) {
  int capture = open("captured.txt", O_CREAT | O_RDWR | O_TRUNC, 0644);
  ASSERT_GE(capture, 0);
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(write(in[1], "typed", 5), 5);  // what the child would read from a leaked input
  close(in[1]);
  int saved[3] = {dup(0), dup(1), dup(2)};
  dup2(in[0], 0);
  dup2(capture, 1);
  dup2(capture, 2);

  RunCommandInterpreter("", "/c echo out; echo err >&2; cat > input.txt");
  RunCommandInterpreter("/nonexistent/sh", "/c echo out");

  for (int fd = 0; fd < 3; ++fd) {
    dup2(saved[fd], fd);
    close(saved[fd]);
  }
  close(in[0]);
  close(capture);
  EXPECT_EQ(Slurp("captured.txt"), "");
  EXPECT_EQ(Slurp("input.txt"), "");
}

}  // namespace
}  // namespace platform_test
