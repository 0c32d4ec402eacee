#include "config/hot_keys/screen_saver.h"

#include <gtest/gtest.h>

#include "config/hot_keys/screen_image.h"
#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

using platform::Cell;
using platform::HeadlessBackend;
using platform::ScreenPos;

// A desktop-like screen and a kit whose idle procedure is the saver's; the tick at which
// the first frame differed from the desktop is noted.
class ScreenSaverTest : public ::testing::Test {
 protected:
  ScreenSaverTest() {
    platform::Screen& s = hk_.kit().screen();
    s.Fill(s.Bounds(), 0xB1, 0x17);
    before_ = s.Cells();
    hk_.kit().SetIdleProc([this](platform::Kit& k) { saver_.Idle(k); });
    hk_.backend().OnPoll([this](HeadlessBackend& b) {
      if (b.Frame() != before_ && b.Frame().size() == before_.size()) {
        ++changed_frames_;
        if (first_change_ == 0) first_change_ = hk_.kit().Ticks();
        for (int row = 1; row <= 25; ++row) {
          if (b.RowText(row).find("Enter Password") != std::string::npos) asked_ = true;
        }
      }
    });
  }

  void Use(ScreenSaverSettings settings) {
    saver_.SetSettings(std::move(settings));
    saver_.Restart(hk_.kit().Ticks());
  }

  platform::HeadlessKit hk_;
  ScreenSaver saver_{{}, 42};
  std::vector<Cell> before_;
  int changed_frames_ = 0;
  std::uint32_t first_change_ = 0;
  bool asked_ = false;
};

TEST_F(ScreenSaverTest, StartsAfterTheIdleTimeAndEndsOnAKey) {
  Use({1, "", 1, false, ""});
  const std::uint32_t start = hk_.kit().Ticks();
  hk_.backend().PushIdle(700);  // 70 seconds of waiting
  hk_.backend().PushKey(platform::CharKey('x'));
  hk_.backend().PushKey(platform::CharKey('y'));
  // The saver takes the first key; the screen then gets the second.
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('y'));
  ASSERT_GT(changed_frames_, 0);
  const double seconds = (first_change_ - start) / 18.2065;
  EXPECT_GE(seconds, 59.9);
  EXPECT_LE(seconds, 61.0);
  EXPECT_EQ(hk_.kit().screen().Cells(), before_);
  EXPECT_FALSE(saver_.Running());
}

TEST_F(ScreenSaverTest, KeysAndBusySpellsRestartTheCountdown) {
  Use({1, "", 1, false, ""});
  for (int i = 0; i < 3; ++i) {
    hk_.backend().PushIdle(500);
    hk_.backend().PushKey(platform::CharKey('a'));
    hk_.kit().WaitKey();
    saver_.Restart(hk_.kit().Ticks());  // what the key reader does for every key
  }
  // 80 seconds of waiting without a key, but with the program busy in between.
  hk_.backend().PushIdle(400);
  hk_.backend().PushKey(platform::CharKey('k'));
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('k'));
  hk_.backend().AdvanceClock(10000);
  hk_.backend().PushIdle(400);
  hk_.backend().PushKey(platform::CharKey('b'));
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('b'));
  EXPECT_EQ(changed_frames_, 0);
}

TEST_F(ScreenSaverTest, TimeZeroNeverStarts) {
  Use({0, "", 1, false, ""});
  hk_.backend().PushIdle(5000);
  hk_.backend().PushKey(platform::CharKey('a'));
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('a'));
  EXPECT_EQ(changed_frames_, 0);
}

TEST_F(ScreenSaverTest, ArtCodesOfTheScatter) {
  // Code 0 scatters blanks in attribute 1 and never on the last row; the space bar
  // switches to random attributes.
  Use({1, "", 0, true, ""});
  bool only_attr_1 = true;
  bool other_attr = false;
  bool last_row_kept = true;
  int spaces = 0;
  hk_.backend().OnPoll([&](HeadlessBackend& b) {
    if (!saver_.Running()) return;
    for (int col = 1; col <= 80; ++col) last_row_kept &= b.At(25, col) == Cell{' ', 0x00};
    for (int row = 1; row < 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const Cell c = b.At(row, col);
        if (c == Cell{' ', 0x00}) continue;
        ASSERT_EQ(c.ch, ' ');
        if (spaces == 0) only_attr_1 &= c.attr == 1;
        other_attr |= c.attr != 1;
      }
    }
  });
  hk_.backend().PushIdle(620);
  hk_.backend().PushIdle(5);
  hk_.backend().PushKey(platform::kKeySpace);
  hk_.backend().PushIdle(5);
  hk_.backend().PushKey(platform::CharKey('x'));
  hk_.backend().PushKey(platform::CharKey('y'));
  spaces = 0;
  // Count the space once it has been read: the frames after it may carry any attribute.
  hk_.kit().SetKeyHook([&](platform::Kit&, platform::Key key) {
    if (key == platform::kKeySpace) spaces = 1;
    return key;
  });
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('y'));
  EXPECT_TRUE(only_attr_1);
  EXPECT_TRUE(other_attr);
  EXPECT_TRUE(last_row_kept);  // blanked with the status line hidden, never scattered on
  EXPECT_EQ(hk_.kit().screen().Cells(), before_);
}

TEST_F(ScreenSaverTest, PictureAndPassword) {
  test::ScratchDir dir;
  platform::Screen picture;
  picture.Write(ScreenPos{5, 10}, "Gone fishing", 0x1E);
  test::WriteBytes(dir / "SSAVER.BSV",
                   WindowImageBytes(picture, platform::ScreenRect{5, 10, 5, 21}));
  Use({1, "Secret", 2, false, (dir / "SSAVER.BSV").string()});
  bool saw_picture = false;
  hk_.backend().OnPoll([&](HeadlessBackend& b) {
    saw_picture |= b.RowText(5).substr(9, 12) == "Gone fishing";
    for (int row = 1; row <= 25; ++row) {
      asked_ |= b.RowText(row).find("Enter Password") != std::string::npos;
      // The password is never shown as typed.
      EXPECT_EQ(b.RowText(row).find("Secre"), std::string::npos);
    }
  });
  hk_.backend().PushIdle(620);
  hk_.backend().PushKey(platform::CharKey('x'));  // leaves the picture
  hk_.backend().PushText("secret\r");             // wrong case: the saver comes back
  hk_.backend().PushKey(platform::CharKey('x'));
  hk_.backend().PushText("Secret\r");
  hk_.backend().PushKey(platform::CharKey('z'));
  EXPECT_EQ(hk_.kit().WaitKey(), platform::CharKey('z'));
  EXPECT_TRUE(saw_picture);
  EXPECT_TRUE(asked_);
  EXPECT_EQ(hk_.kit().screen().Cells(), before_);
  EXPECT_EQ(hk_.kit().windows().Depth(), 0);
}

}  // namespace
}  // namespace poread::config
