// The packet's own screens as the session reaches them: news screens, the desktop
// markers, the bulletin and new-files commands.

#include "session/wiring/packet_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/record/config_record.h"
#include "platform/kit/headless.h"
#include "session/app/desktop.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

// Each test gets a session with an open packet whose work directory is an empty scratch directory,
// and a 25-row screen held in memory. The shipped language file is loaded, so the texts expected
// below are the real ones.
class PacketScreensTest : public ::testing::Test {
 protected:
  PacketScreensTest() {
    s_.language.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    s_.work_dir = dir_.path().string() + "/";
    s_.packet_open = true;
    // The status line must be enabled here, or the viewer test could not tell a held line from a
    // hidden one.
    s_.config.Set(config::kHideDesktopStatusLine, false);
  }
  platform::Kit& kit() { return hk_.kit(); }
  // Rows are joined with line breaks so that a search cannot match text running from one row into
  // the next.
  std::string Screen() {
    std::string all;
    for (int r = 1; r <= kit().screen().Rows(); ++r) all += kit().screen().RowText(r) + "\n";
    return all;
  }

  platform::HeadlessKit hk_{platform::kRows25};
  test::ScratchDir dir_;
  Session s_;
};

// The poll callback records the top row each time the backend is polled for a key, so seen lists
// the screens in order. With the skip setting on, the call made as at opening shows nothing, while
// the call made as a command ignores the setting and shows both.
TEST_F(PacketScreensTest, NewsScreensAtOpeningAndOnCommand) {
  test::WriteText(dir_ / "WELCOME", "Welcome to the board\r\n");
  test::WriteText(dir_ / "NEWS", "Today's news\r\n");
  s_.packet.description.AutoBulletins = {"WELCOME", "NEWS"};
  std::vector<std::string> seen;
  hk_.backend().OnPoll([&seen](platform::HeadlessBackend& b) { seen.push_back(b.RowText(1)); });

  s_.config.Set(config::kSkipAutoBulletins, true);
  EXPECT_EQ(ShowNewsScreens(s_, kit(), true), 0);
  EXPECT_TRUE(seen.empty());

  hk_.backend().PushKeys({platform::kKeyEnter, platform::kKeyEnter});
  EXPECT_EQ(ShowNewsScreens(s_, kit(), false), 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].substr(0, 20), "Welcome to the board");
  EXPECT_EQ(seen[1].substr(0, 12), "Today's news");

  s_.config.Set(config::kSkipAutoBulletins, false);
  hk_.backend().PushKeys({platform::kKeyEsc});
  EXPECT_EQ(ShowNewsScreens(s_, kit(), true), 1);  // Esc after the first ends them

  s_.packet_open = false;
  EXPECT_EQ(ShowNewsScreens(s_, kit(), false), 0);
}

TEST_F(PacketScreensTest, DesktopShowsTheMarkersOfTheWorkDirectory) {
  DrawDesktop(s_, kit());
  EXPECT_EQ(Screen().find("NEW FILES LIST"), std::string::npos);
  test::WriteText(dir_ / "NEWFILES.TXT", "file.zip  A file\r\n");
  test::WriteText(dir_ / "BULLETIN.LST", "BLT-1\r\n");
  DrawDesktop(s_, kit());
  // The expected text is two framed labels with three shade characters between them: 16 + 3 + 15 =
  // 34 columns, which is the length compared.
  EXPECT_EQ(kit().screen().RowText(21).substr(0, 34),
            "\xB3NEW FILES LIST\xB3\xB1\xB1\xB1\xB3NEW BULLETINS\xB3");
  EXPECT_NE(kit().screen().RowText(20).find("ALT-F10"), std::string::npos);
  EXPECT_NE(kit().screen().RowText(20).find("ALT-F9"), std::string::npos);
  // The list files are still there, so it is the closed packet that makes the markers go away.
  s_.packet_open = false;
  DrawDesktop(s_, kit());
  EXPECT_EQ(Screen().find("NEW BULLETINS"), std::string::npos);
}

TEST_F(PacketScreensTest, ViewerHoldsTheStatusLineAndRingsTheStandardBell) {
  output::ViewerContext context = ViewerContextOf(s_, kit());
  context.hold_status_line(true);
  EXPECT_TRUE(s_.status_line_held);
  // Row 25 is filled with a known pattern, so any drawing by DrawStatusLine would show. The
  // pattern survives while the line is held and is overwritten after release.
  kit().screen().Fill(platform::ScreenRect{25, 1, 25, 80}, 'x', 0x07);
  DrawStatusLine(s_, kit());
  EXPECT_EQ(kit().screen().RowText(25), std::string(80, 'x'));
  context.hold_status_line(false);
  DrawStatusLine(s_, kit());
  EXPECT_NE(kit().screen().RowText(25), std::string(80, 'x'));

  s_.config.Set(config::kStandardBellOn, false);
  context.Bell();
  s_.config.Set(config::kStandardBellOn, true);
  context.Bell();
  // The bell is rung once with the setting off and once with it on, so a count of one shows that
  // the first stayed silent.
  EXPECT_EQ(kit().screen().TakeBells(), 1);
}

TEST_F(PacketScreensTest, ListCommandsWithoutLists) {
  std::string shown;
  hk_.backend().OnPoll([&shown](platform::HeadlessBackend& b) {
    for (int r = 1; r <= 25; ++r) shown += b.RowText(r);
  });
  // The keys are queued in advance, one for each of the three list calls below, because a call
  // waiting for input needs its key already there.
  hk_.backend().PushKeys({platform::kKeyEsc, platform::kKeyEsc, platform::kKeyEsc});
  ShowBulletinList(s_, kit());
  EXPECT_NE(shown.find("This packet has no bulletin list."), std::string::npos);
  shown.clear();
  ShowNewFilesList(s_, kit());
  EXPECT_NE(shown.find("This packet has no new files list."), std::string::npos);
  // The new-files list in the viewer.
  test::WriteText(dir_ / "newfiles.txt", "file.zip  A file\r\n");
  shown.clear();
  // The file is found under its lower-case name, whereas the desktop test writes it in capitals.
  ShowNewFilesList(s_, kit());
  EXPECT_NE(shown.find("NEW FILES LISTING"), std::string::npos);
  EXPECT_NE(shown.find("file.zip  A file"), std::string::npos);
}

}  // namespace
}  // namespace poread::session
