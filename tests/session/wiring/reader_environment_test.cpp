// The reader bound to the session: opened from the message list, with the subject list,
// colour codes and ANSI lines drawn through the run's ANSI state, and Alt-A's view.

#include "session/wiring/reader_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/headless.h"
#include "session/wiring/mail_reading.h"
#include "store/list_fixture.h"
#include "store/reader/message_list_screen.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

namespace pf = platform;

class ReaderEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(dir_ / "POLANG.DEF", store::testing::kFixtureLanguage);
    s.language.Load((dir_ / "POLANG.DEF").string());
    s.work_dir = dir_.path().string() + "/";
    s.packet_open = true;
    s.message_base_missing = false;
    s.config.Set(config::kSkipMailAlreadyRead, false);
    s.config.Set(config::kDirectMailBeeper, false);
    store::testing::FillConferences({{1, "General"}}, s.packet);
    store::testing::FillPacket(dir_.path(),
                               {
                                   {.number = 1, .subject = "Colours", .text = "@X1Ehello"},
                                   {.number = 2, .subject = "Ansi", .text = "\x1b[1;31mred"},
                                   {.number = 3, .subject = "Re: Ansi", .text = "Plain."},
                               },
                               s.packet);
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      cells.push_back({b.At(5, 1), b.At(5, 2)});
      for (int r = 1; r <= b.FrameRows(); ++r) rows.push_back(b.RowText(r));
    });
  }
  bool Shown(std::string_view text) const {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  test::ScratchDir dir_;
  pf::HeadlessKit hk{25};
  Session s;
  std::vector<std::string> rows;
  std::vector<std::vector<pf::Cell>> cells;  // row 5, columns 1 and 2, at every key wait
};

TEST_F(ReaderEnvironmentTest, SubjectListOpensTheReaderOnTheChosenMessage) {
  store::ListEnvironment env = MakeListEnvironment(s, hk.kit());
  store::MessageList list;
  store::MarkConference(s.packet.index, s.packet.conferences, 1, {});
  ASSERT_EQ(store::BuildList(env, 1, 0, list), 3);
  // S: the subjects "COLOURS" and "ANSI" (twice); the second item opens message 2.
  hk.backend().PushKeys({pf::CharKey('s'), pf::kKeyDown, pf::kKeyEnter, pf::kKeyEsc, pf::kKeyEsc});
  store::ShowList(env, list, "General", false);
  EXPECT_TRUE(Shown("ANSI                                                  2"));
  EXPECT_TRUE(Shown("Reading # 2 of 3"));
  EXPECT_EQ(s.reader.subject_position.current, 2);
  EXPECT_EQ(s.packet.LastMessage, 2);
}

TEST_F(ReaderEnvironmentTest, ColourCodesAndAnsiLines) {
  store::MessageList list;
  store::ListEnvironment env = MakeListEnvironment(s, hk.kit());
  store::MarkConference(s.packet.index, s.packet.conferences, 1, {});
  ASSERT_EQ(store::BuildList(env, 1, 0, list), 3);
  // Message 1 with its colour code; A turns ANSI on and '+' shows message 2.
  hk.backend().PushKeys({pf::CharKey('a'), pf::CharKey('+'), pf::kKeyEsc});
  const store::ReadOutcome out = ReaderHookOf(s, hk.kit())(list, 1, false);
  EXPECT_EQ(out.position, 2);
  ASSERT_GE(cells.size(), 3u);
  EXPECT_EQ(cells[0][0], (pf::Cell{'h', 0x1E}));
  EXPECT_EQ(cells[2][0], (pf::Cell{'r', 0x0C}));
  EXPECT_TRUE(s.reader.ansi);
}

TEST_F(ReaderEnvironmentTest, AnsiViewShowsTheLinesUntilAKey) {
  hk.backend().PushKey(pf::CharKey('x'));
  ShowAnsiLines(s, hk.kit(), {"\x1b[1;32mgreen", "second"});
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(rows[0].substr(0, 5), "green");
  EXPECT_EQ(rows[1].substr(0, 6), "second");
  EXPECT_EQ(hk.backend().At(1, 1).attr, 0x0A);
  EXPECT_FALSE(s.status_line_held);
  EXPECT_EQ(hk.kit().windows().Depth(), 0);
}

TEST_F(ReaderEnvironmentTest, ReaderPageAndAnsiViewDrawCursorMovesAlike) {
  // A box, then a cursor move back up into it: the page is one interpreter run, not a
  // row each, so the mark lands inside the box in the reader as in Alt-A's view.
  const std::vector<std::string> art{"+--+", "|  |", "+--+", "\x1b[2A\x1b[1CX\x1b[2B"};
  const std::vector<std::string_view> page(art.begin(), art.end());
  const store::ReaderEnvironment env = ReaderEnvironmentOf(s, hk.kit());
  env.drawing.ansi_page(hk.kit().screen(), pf::ScreenRect{5, 1, 23, 80}, page, 0x07);
  const pf::Screen& screen = hk.kit().screen();
  EXPECT_EQ(screen.RowText(6).substr(0, 4), "|X |");
  EXPECT_EQ(screen.RowText(7).substr(0, 4), "+--+");
  EXPECT_EQ(screen.RowText(8).substr(0, 4), "    ");

  hk.backend().PushKey(pf::CharKey('x'));
  ShowAnsiLines(s, hk.kit(), art);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1].substr(0, 4), "|X |");
  EXPECT_EQ(rows[3].substr(0, 4), "    ");
}

}  // namespace
}  // namespace poread::session
