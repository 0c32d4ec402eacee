/*
 * Runs real /bin/sh children to check how a plan is started, what the child receives and how its
 * end is reported. RunOnTerminal covers start and wait in one call, while StartChild hands back a
 * process that the test must wait for itself.
 */
#include "config/runner/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace poread::config {
namespace {

ExecPlan Shell(const std::string& script) {
  return ExecPlan{"/bin/sh", {"sh", "-c", script}, {}};
}

TEST(ChildProcessTest, ExitCodesSignalsAndProgramsThatDoNotStart) {
  struct Case {
    ExecPlan plan;
    RunResult result;
  };
  // The first number is the start error, the second the exit code. Death by a signal gives 128
  // plus its number, so TERM gives 143.
  const Case cases[] = {
      {Shell("exit 0"), {0, 0}},
      {Shell("exit 3"), {0, 3}},
      {Shell("kill -TERM $$"), {0, 128 + 15}},
      {ExecPlan{"/no/such/program", {"program"}, {}}, {kDosErrorNotFound, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunOnTerminal(c.plan, {}), c.result) << c.plan.path;
}

TEST(ChildProcessTest, DirectoryOutputAndEnvironmentReachTheChild) {
  test::ScratchDir dir;
  const std::string out_file = (dir / "out.txt").string();
  const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(out, 0);
  ExecPlan plan = Shell("pwd -P; printf '%s' \"$POREAD_CHILD\"");
  plan.env = {"POREAD_CHILD=yes"};
  const std::optional<StartedChild> child =
      StartChild(plan, ChildSetup{dir.path().string(), -1, out});
  // The child has its own copy of the descriptor, so the parent's can be closed at once.
  close(out);
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->started);
  EXPECT_EQ(ExitCodeOf(WaitForChild(child->pid)), 0);
  EXPECT_EQ(test::ReadText(out_file), std::filesystem::canonical(dir.path()).string() + "\nyes");

  // A directory that cannot be entered keeps the program from starting.
  const std::optional<StartedChild> lost =
      StartChild(Shell("exit 0"), ChildSetup{(dir / "missing").string(), -1, -1});
  // The process exists although its program never started, so it is still waited for and yields
  // 127.
  ASSERT_TRUE(lost);
  EXPECT_FALSE(lost->started);
  EXPECT_EQ(ExitCodeOf(WaitForChild(lost->pid)), 127);
}

}  // namespace
}  // namespace poread::config
