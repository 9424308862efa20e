/*
 * Checks how a command line is split into arguments and how a child program is run, waited for and
 * given an environment. RunChildProcess takes the argument list directly and returns a ChildResult
 * whose Started, ExitStatus and Error say whether the program ran and how it ended.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vestan {
namespace {

TEST(ChildProcess, SplitsAtBlanksKeepingQuotedParts) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandArguments("  prog  -a\tb "), (V{"prog", "-a", "b"}));
  EXPECT_EQ(SplitCommandArguments("\"my tool\" -x \"b c\""), (V{"my tool", "-x", "b c"}));
  // Quotes only group: the text before, inside and after them joins into one argument.
  EXPECT_EQ(SplitCommandArguments("a\"b c\"d"), (V{"ab cd"}));
  // A quote left open runs to the end of the line.
  EXPECT_EQ(SplitCommandArguments("p \"open ended"), (V{"p", "open ended"}));
  // An empty quoted pair still yields an empty argument.
  EXPECT_EQ(SplitCommandArguments("p \"\""), (V{"p", ""}));
  EXPECT_TRUE(SplitCommandArguments(" \t").empty());
}

TEST(ChildProcess, WaitsAndReportsHowTheProgramEnded) {
  const ChildResult ok = RunChildProcess({"sh", "-c", "exit 3"});
  EXPECT_TRUE(ok.Started);
  EXPECT_EQ(ok.ExitStatus, 3);
  // No shell in between: "$HOME" reaches the program as written.
  const ChildResult literal = RunChildProcess({"test", "$HOME", "=", "$HOME"});
  EXPECT_EQ(literal.ExitStatus, 0);
  const ChildResult killed = RunChildProcess({"sh", "-c", "kill -9 $$"});
  // A death by signal is reported as 128 plus the signal number, here 9 giving 137.
  EXPECT_EQ(killed.ExitStatus, 128 + 9);
  // A program that cannot be run is not Started and gives a reason in Error.
  const ChildResult missing = RunChildProcess({"/no/such/program"});
  EXPECT_FALSE(missing.Started);
  EXPECT_FALSE(missing.Error.empty());
  // An empty argument list starts nothing.
  EXPECT_FALSE(RunChildProcess({}).Started);
}

// The child gets this process's environment with the given entries added
// or in place of those of the same names.
TEST(ChildProcess, GivenEntriesJoinOrReplaceTheEnvironment) {
  ::setenv("VESTAN_CHILD_TEST", "inherited", 1);
  EXPECT_EQ(RunChildProcess({"sh", "-c", "test \"$VESTAN_CHILD_TEST\" = inherited"}).ExitStatus, 0);
  // NEW is added and VESTAN_CHILD_TEST is overridden, so the shell compares given,1.
  EXPECT_EQ(RunChildProcess({"sh", "-c", "test \"$VESTAN_CHILD_TEST,$NEW\" = given,1"},
                            {"VESTAN_CHILD_TEST=given", "NEW=1"})
                .ExitStatus,
            0);
  ::unsetenv("VESTAN_CHILD_TEST");
}

}  // namespace
}  // namespace vestan
