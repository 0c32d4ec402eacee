/*
 * Checks the text an ActivityLog writes to disk and the cases in which it stays off. The clock is
 * passed in as a callback, so the tests decide the time on each line and can compare whole files.
 * A log is opened, written to and stopped, and writing while it is off leaves no trace. An open
 * that fails hands its message lines to a screen callback.
 */
#include "session/services/activity_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::session {
namespace {

// The date is fixed, which gives the START line its 03/05/24; a test varies the time alone.
platform::DateTime At(int hour, int minute) {
  platform::DateTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 5;
  t.hour = hour;
  t.minute = minute;
  return t;
}

TEST(ActivityLog, TwoRunsAppendWithTimeStampedLines) {
  test::ScratchDir dir;
  const std::string name = (dir / "poread.log").string();
  platform::DateTime now = At(9, 7);
  for (int run = 0; run < 2; ++run) {
    // The callback reads now by reference, so a later assignment moves the log's clock without
    // reopening it.
    ActivityLog log([&now] { return now; });
    // The leading blanks must be dropped from the name, and the title appears in capitals in the
    // START line.
    ASSERT_TRUE(log.Open("  " + name, "Caldin Pondra V4.01P", {}));
    now = At(13, 45);
    log.Write("TOTAL MSGS: 12");
    log.Flush();
    log.Stop();
    EXPECT_FALSE(log.active());
    log.Write("after stop");
    // The clock goes back to 09:07 so that the second run writes the same text and the file can be
    // compared with run + run.
    now = At(9, 7);
  }
  const std::string run =
      "09:07 START CALDIN PONDRA V4.01P ON 03/05/24\n"
      "13:45 TOTAL MSGS: 12\n"
      "13:45 STOP SESSION\n"
      "\n";
  EXPECT_EQ(test::ReadText(name), run + run);
}

TEST(ActivityLog, ExistingLogIsFoundWithoutRegardToCase) {
  test::ScratchDir dir;
  // The log must append to this file instead of creating a second one whose name differs in case
  // alone.
  test::WriteText(dir / "POREAD.LOG", "old\n");
  ActivityLog log([] { return At(0, 5); });
  ASSERT_TRUE(log.Open((dir / "poread.log").string(), "x", {}));
  log.Stop();
  EXPECT_EQ(test::ReadText(dir / "POREAD.LOG"),
            "old\n00:05 START X ON 03/05/24\n00:05 STOP SESSION\n\n");
}

TEST(ActivityLog, NoNameOrUnusablePathLeavesTheLogOff) {
  test::ScratchDir dir;
  std::vector<std::string> shown;
  auto screen = [&shown](const std::vector<std::string>& lines) { shown = lines; };

  ActivityLog none;
  // A blank name means that no log is wanted, so Open returns false without showing an error.
  EXPECT_FALSE(none.Open("   ", "x", screen));
  EXPECT_TRUE(shown.empty());

  // The parent directory does not exist. Open has to report that and must not create it, as the
  // last check confirms.
  const std::string bad = (dir / "missing" / "poread.log").string();
  ActivityLog log;
  EXPECT_FALSE(log.Open(bad, "x", screen));
  EXPECT_FALSE(log.active());
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Error CREATING LOG FILE = " + bad,
                                      "Please Correct File Name in the Configuration Section",
                                      "Press Enter To Continue"}));
  log.Write("ignored");
  log.Stop();
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace poread::session
