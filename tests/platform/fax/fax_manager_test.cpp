/*
 * Fax tasks are handed to an external command, and small shell scripts stand in for that command
 * here. A test configures the manager with a directory and a command, submits a task file, and
 * then looks at the result, the error text and the event that joined the log. The scripts succeed,
 * fail, die by a signal or hang, and the task file must survive each time. The hanging case also
 * looks in /proc to see that no child process is left running.
 */
#include "platform/fax/fax_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace poread::platform {
namespace {

namespace fs = std::filesystem;

// Whether process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool ProcessGone(const std::string& pid) {
  const fs::path stat = "/proc/" + pid + "/stat";
  // A killed process may take a moment to disappear, so this polls for up to 100 x 20 ms, about
  // two seconds, before giving up.
  for (int i = 0; i < 100; ++i) {
    if (!fs::exists(stat)) return true;
    const std::string text = test::ReadText(stat);
    // The state letter comes two characters after the parenthesis closing the command name. The
    // search runs from the end because the name itself may contain a parenthesis.
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Gives each test a task file and an unconfigured manager. The blank in the directory name would
// split the path into two arguments if it were passed on carelessly.
class CommandFaxManagerTest : public ::testing::Test {
 protected:
  CommandFaxManagerTest() {
    task_ = dir_.path() / "with blank" / "TempTask.TSK";
    fs::create_directories(task_.parent_path());
    std::vector<std::uint8_t> bytes(512, 0);
    // A marker to look for later in the logged copy; the other bytes are zero, so a status code
    // found there was set by the manager.
    bytes[12] = '5';
    test::WriteBytes(task_, bytes);
  }

  // A shell script in the scratch directory.
  std::string Script(const std::string& name, const std::string& body) {
    const fs::path file = dir_.path() / name;
    test::WriteText(file, "#!/bin/sh\n" + body);
    ::chmod(file.c_str(), 0755);
    return file.string();
  }

  test::ScratchDir dir_;
  fs::path task_;
  CommandFaxManager manager_;
};

TEST_F(CommandFaxManagerTest, PresentOnlyWithDirectoryAndCommand) {
  struct Case {
    std::string directory, command;
    bool present;
  };
  // Both parts are needed, and a command of blanks alone counts as none.
  const Case cases[] = {
      {"", "", false},
      {"/var/fax", "", false},
      {"", "sendfax", false},
      {"/var/fax", "   ", false},
      {"/var/fax", "sendfax -n", true},
  };
  for (const Case& c : cases) {
    manager_.Configure(c.directory, c.command);
    EXPECT_EQ(manager_.Present(), c.present) << "[" << c.directory << "] [" << c.command << "]";
  }
  manager_.Configure("/var/fax", "sendfax");
  const FaxDataBlock data = manager_.ExternalData();
  // The directory is read as a zero-terminated string from its offset in the block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[kFaxDataDirectory])), "/var/fax");
  EXPECT_EQ(data[kFaxDataSender], 0);
}

TEST_F(CommandFaxManagerTest, TheCommandGetsItsOwnWordsAndThePathAsOneArgument) {
  const fs::path record = dir_.path() / "args.txt";
  // The script writes each argument in brackets on its own line, which makes the word boundaries
  // visible.
  const std::string script =
      Script("record.sh",
             "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + record.string() + "'; done\n");
  // Runs of blanks separate words without making empty ones, and the semicolon reaches the script
  // as plain text because no shell interprets the line.
  manager_.Configure(dir_.path().string(), script + "  -v   x;rm");
  const int handle = manager_.SubmitTask(task_.string());
  EXPECT_GE(handle, 0);
  EXPECT_EQ(manager_.LastError(), "");
  EXPECT_EQ(test::ReadText(record), "[-v]\n[x;rm]\n[" + task_.string() + "]\n");

  // The event joins the log queue as completed, with the task file's bytes.
  int logged = -1;
  ASSERT_EQ(manager_.FindFirstLoggedEvent(logged), 0);
  EXPECT_EQ(logged, handle);
  std::vector<std::uint8_t> control;
  ASSERT_EQ(manager_.ReadEventControl(logged, control), 0);
  ASSERT_EQ(control.size(), 512u);
  // The status is a 16-bit value with its low byte first, at offset 2.
  EXPECT_EQ(control[2] | (control[3] << 8), kFaxEventCompleted);
  EXPECT_EQ(control[12], '5');
  FaxStatusBlock status{};
  // The command has already finished when SubmitTask returns, so there is no current event and the
  // status is negative.
  EXPECT_LT(manager_.CurrentStatus(status), 0);
  EXPECT_TRUE(fs::exists(task_));
}

TEST_F(CommandFaxManagerTest, FailuresAreReportedAndLoggedAsAbortedAndTheTaskStays) {
  struct Case {
    std::string command;
    int result;
    std::string error_part;
  };
  // An exit code is added to a base and negated, so code 3 gives -(base + 3), and the first line
  // of output, but not the second, is quoted in the error. A signal and a failed start have
  // results of their own.
  const Case cases[] = {
      {Script("busy.sh", "echo 'line busy'\necho second\nexit 3\n"), -(kFaxCommandExitBase + 3),
       "failed with exit code 3: line busy."},
      {Script("killed.sh", "kill -9 $$\n"), kFaxCommandSignalled, "ended by signal 9."},
      {(dir_.path() / "missing-client").string(), kFaxCommandNotStarted, "could not be started"},
  };
  for (const Case& c : cases) {
    manager_.Configure(dir_.path().string(), c.command);
    EXPECT_EQ(manager_.SubmitTask(task_.string()), c.result) << c.command;
    EXPECT_NE(manager_.LastError().find(c.error_part), std::string::npos) << manager_.LastError();
    int logged = -1;
    std::vector<std::uint8_t> control;
    ASSERT_EQ(manager_.FindFirstLoggedEvent(logged), 0);
    ASSERT_EQ(manager_.ReadEventControl(logged, control), 0);
    EXPECT_EQ(control[2], kFaxEventAborted);
    EXPECT_TRUE(fs::exists(task_));
  }
  // The command would succeed, so the result can only come from the task file.
  manager_.Configure(dir_.path().string(), "true");
  EXPECT_EQ(manager_.SubmitTask((dir_.path() / "no-such.TSK").string()), kFaxTaskUnreadable);
}

TEST_F(CommandFaxManagerTest, AHangingCommandIsEndedAfterTheTimeoutOrOnInterrupt) {
  const fs::path child_mark = dir_.path() / "child.pid";
  // The script's own child must go too: the whole process group is ended.
  const std::string script =
      Script("hang.sh", "sleep 60 &\necho $! > '" + child_mark.string() + "'\nwait\n");
  manager_.Configure(dir_.path().string(), script);
  manager_.SetTimeout(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(manager_.SubmitTask(task_.string()), kFaxCommandStopped);
  // Far below the script's 60-second sleep, so passing means the command was stopped and not
  // waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The 300 ms limit is rounded up to a whole second in the message.
  EXPECT_NE(manager_.LastError().find("did not finish within 1 seconds"), std::string::npos)
      << manager_.LastError();
  const std::string pid = test::ReadText(child_mark);
  ASSERT_FALSE(pid.empty());
  // The script saved the pid of its background sleep, followed by a line end that must go before
  // the path is built.
  EXPECT_TRUE(ProcessGone(pid.substr(0, pid.find('\n'))));

  int polls = 0;
  manager_.SetTimeout(std::chrono::minutes(1));
  // The fourth poll asks for the stop, long before the one-minute limit, so the interrupt must be
  // what ends the run.
  manager_.SetInterrupt([&polls] { return ++polls > 3; });
  EXPECT_EQ(manager_.SubmitTask(task_.string()), kFaxCommandStopped);
  EXPECT_NE(manager_.LastError().find("was interrupted"), std::string::npos);
}

}  // namespace
}  // namespace poread::platform
