/*
 * Runs the timed and low-memory notices on a headless kit with scripted keys, then checks the key
 * returned, the text shown and the screen left behind. A notice is gone from the screen once its
 * call returns, so the fixture copies the rows from a poll callback while the call is still
 * waiting. Input therefore has to be queued before each call.
 */
#include "platform/kit/notice.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace poread::platform {
namespace {

// The screen rows as the user saw them while the notice waited.
class NoticeTest : public ::testing::Test {
 protected:
  NoticeTest() {
    // A patterned, non-blank background makes cells that were not put back show up in the before
    // and after comparison.
    hk_.kit().screen().Fill(hk_.kit().screen().Bounds(), 0xB1, 0x13);
    hk_.backend().OnPoll([this](HeadlessBackend& b) {
      // Only the first poll that finds seen_ empty copies the frame, so later polls cannot replace
      // it. RowText counts rows from 1.
      if (seen_.empty()) {
        for (int row = 1; row <= b.FrameRows(); ++row) seen_.push_back(b.RowText(row));
      }
    });
  }

  bool SawText(const std::string& text) const {
    for (const std::string& row : seen_) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  HeadlessKit hk_;
  std::vector<std::string> seen_;
};

TEST_F(NoticeTest, ClosesOnAKeyAndRestoresTheScreen) {
  const std::vector<Cell> before = hk_.kit().screen().Cells();
  // The idle entries come first, so the notice must wait through empty polls before it sees the
  // key.
  hk_.backend().PushIdle(5);
  hk_.backend().PushKey(CharKey('z'));
  EXPECT_EQ(TimedNotice(hk_.kit(), "Nothing to do here"), CharKey('z'));
  EXPECT_TRUE(SawText(" Nothing to do here "));
  EXPECT_EQ(hk_.backend().Bells(), 1);
  EXPECT_EQ(hk_.kit().screen().Cells(), before);
  EXPECT_EQ(hk_.kit().windows().Depth(), 0);
}

TEST_F(NoticeTest, ClosesWhenTheTimeRunsOut) {
  hk_.backend().PushIdle(1000);
  const std::uint32_t start = hk_.kit().Ticks();
  EXPECT_EQ(TimedNotice(hk_.kit(), "Gone soon", 3), kKeyNone);
  // Unsigned subtraction gives the right span even if the tick counter wraps in between.
  const std::uint32_t waited = hk_.kit().Ticks() - start;
  // 3 x 18.2065 is 54.6, so 55 is the first whole tick at or past the limit; the upper bound
  // allows two more.
  EXPECT_GE(waited, 55u);  // 3 seconds of 18.2065 ticks
  EXPECT_LE(waited, 57u);
  // Fewer than 100 of the 1000 idle entries may be used, which shows that the clock ended the wait
  // and not an exhausted queue.
  EXPECT_GT(hk_.backend().Pending(), 900u);
  EXPECT_TRUE(SawText("Gone soon"));
}

TEST_F(NoticeTest, EmptyMessageAsksForAKey) {
  hk_.backend().PushKey(kKeyEnter);
  TimedNotice(hk_.kit(), "");
  EXPECT_TRUE(SawText(" Press any key to continue "));
}

TEST_F(NoticeTest, LongMessagesWrapAtBlanks) {
  const std::string words =
      "This message is much too long for one line of the screen, so the notice "
      "breaks it at a blank and shows the rest on the next line of its window.";
  hk_.backend().PushKey(kKeyEnter);
  TimedNotice(hk_.kit(), words);
  // The row ends in a blank after "notice" and the next row starts with "breaks", so no word is
  // split.
  EXPECT_TRUE(SawText(" This message is much too long for one line of the screen, so the notice "));
  EXPECT_TRUE(SawText(" breaks it at a blank"));
}

TEST_F(NoticeTest, LowMemoryNoticeShowsItsTitleLinesAndCount) {
  const std::vector<Cell> before = hk_.kit().screen().Cells();
  hk_.backend().PushKey(kKeyEsc);
  LowMemoryNotice(hk_.kit(), "Startup", 24000);
  EXPECT_TRUE(SawText("[ LOW MEMORY IN Startup]"));
  EXPECT_TRUE(SawText("  Caldin Pondra is operating under low memory conditions."));
  EXPECT_TRUE(SawText("    AVAILABLE MEMORY : 24000 "));
  EXPECT_TRUE(SawText("  Back off from what you are doing and look into why you have"));
  EXPECT_TRUE(SawText("  a low memory situation"));
  EXPECT_EQ(hk_.kit().screen().Cells(), before);
}

}  // namespace
}  // namespace poread::platform
