// Program parameters and program end.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/kit.h"
#include "platform/program.h"

namespace {

// The path comes from the system, not from argv[0], and arguments beyond the count read as empty.
TEST(Program, ParameterZeroIsTheRunningExecutable) {
  char exe[PATH_MAX] = {};
  // readlink adds no terminating NUL; the zeroed buffer and the spare byte supply it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  char name[] = "bare-name";  // as a shell passes a program found on PATH
  char arg[] = "X";
  char* argv[] = {name, arg, nullptr};

  InitProgram(2, argv);
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_STREQ(ParamStr(0), exe);
  EXPECT_STREQ(ParamStr(1), "X");
  EXPECT_STREQ(ParamStr(2), "");

  // A second call replaces the count, though argv still holds "X".
  InitProgram(1, argv);
  EXPECT_EQ(ParamCount(), 0);
}

TEST(Program, ExitEndsWithTheGivenCode) {
  // Each exit runs in a child process.
  EXPECT_EXIT(ProgramExit(200), ::testing::ExitedWithCode(200), "");
  EXPECT_EXIT(ProgramExit(0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
