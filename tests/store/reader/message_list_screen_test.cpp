#include "store/reader/message_list_screen.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/kit/keys.h"
#include "store/list_fixture.h"

namespace poread::store {
namespace {

namespace pf = platform;
using testing::FixtureMessage;
using testing::ListFixture;

// Eleven messages of conference 1 numbered 71..81, the user's mail among them.
class ListScreenTest : public ::testing::Test {
 protected:
  explicit ListScreenTest(int rows = 25) : f(rows) {}
  void SetUp() override {
    f.Conferences({{1, "General"}});
    std::vector<FixtureMessage> messages;
    for (std::uint16_t n = 71; n <= 81; ++n) {
      FixtureMessage m;
      m.number = n;
      m.from = "Writer " + std::to_string(n);
      m.subject = "Subject of " + std::to_string(n);
      messages.push_back(m);
    }
    messages[1].to = "Test User";
    messages[2].status = stRead;
    messages[3].status = stRead | stReplied;
    f.Messages(messages);
    MarkConference(f.packet().index, f.packet().conferences, 1, {});
    ASSERT_EQ(BuildList(f.env(), 1, 0, list), 11);
  }
  int Show() { return ShowList(f.env(), list, "General", false); }
  // Captures the frame at every key wait.
  void Watch() {
    f.backend().OnPoll([this](pf::HeadlessBackend& b) {
      frames.emplace_back();
      for (int r = 1; r <= b.FrameRows(); ++r) frames.back().push_back(b.RowText(r));
      bars.push_back(b.At(bar_row, 2).attr);
    });
  }
  // The message number shown on the first line of list slot `slot` (1-based) of a frame.
  static std::string NumberAt(const std::vector<std::string>& frame, int slot) {
    return frame[static_cast<std::size_t>(2 + slot * 2)].substr(6, 5);
  }

  ListFixture f;
  MessageList list;
  std::vector<std::vector<std::string>> frames;
  std::vector<pf::Attr> bars;
  int bar_row = 5;
};

TEST_F(ListScreenTest, LayoutOfAFullPage) {
  Watch();
  f.backend().PushKey(pf::kKeyEsc);
  EXPECT_EQ(Show(), kLeftList);
  ASSERT_FALSE(frames.empty());
  const std::vector<std::string>& s = frames.front();
  // The window: rows 2..23 (nine messages of two lines, heads, rule and frame), above the
  // status line.
  EXPECT_NE(s[1].find("General"), std::string::npos);
  EXPECT_EQ(s[2].substr(1, 78),
            "Area  Msg#  Date               From Whom               To Whom                ");
  EXPECT_EQ(s[4].substr(1, 78),
            "  1     71  Jan-11-96 10:00am  Writer 71               ALL                    ");
  EXPECT_EQ(s[5].substr(1, 78),
            "                   Subject of 71                                              ");
  EXPECT_EQ(s[8][11], '*');
  EXPECT_EQ(s[10][11], '!');
  EXPECT_EQ(s[4][11], ' ');
  EXPECT_EQ(NumberAt(s, 9), "   79");
  EXPECT_EQ(s[22].substr(57, 19), " Total Msgs :   11 ");
  EXPECT_EQ(static_cast<std::uint8_t>(s[22][77]), 24);
  EXPECT_EQ(static_cast<std::uint8_t>(s[22][78]), 25);
  // The bar covers the first message; the user's own mail is highlighted.
  const ListColours& colours = f.env().colours;
  EXPECT_EQ(f.backend().At(5, 2).attr, colours.pick.selected);
  EXPECT_EQ(f.backend().At(7, 57).attr, colours.to_user);
  EXPECT_EQ(f.backend().At(7, 2).attr, colours.pick.item);
  EXPECT_EQ(f.backend().At(9, 57).attr, colours.pick.item);
}

TEST_F(ListScreenTest, ShortListHasNoArrows) {
  list.entries.resize(3);
  Watch();
  f.backend().PushKey(pf::kKeyEsc);
  Show();
  const std::vector<std::string>& s = frames.front();
  // Three messages: rows 2..11.
  EXPECT_EQ(s[10].substr(57, 19), " Total Msgs :    3 ");
  EXPECT_NE(static_cast<std::uint8_t>(s[10][77]), 24);
}

TEST_F(ListScreenTest, CursorAndPageKeys) {
  struct Step {
    pf::Key key;
    std::string first_shown;  // number on the first slot
    std::string under_bar;    // number under the bar
    bool bell;
  } steps[] = {
      {pf::kKeyEnd, "   71", "   79", false},
      {pf::kKeyDown, "   72", "   80", false},  // scrolls by one
      {pf::kKeyDown, "   73", "   81", false},
      {pf::kKeyDown, "   73", "   81", false},  // already at the last message
      {pf::kKeyHome, "   73", "   73", false},
      {pf::kKeyPgDn, "   73", "   73", true},  // last page already shown
      {pf::kKeyPgUp, "   71", "   71", false},
      {pf::kKeyPgUp, "   71", "   71", true},
      {pf::kKeyCtrlPgDn, "   73", "   73", false},
      {pf::kKeyCtrlPgUp, "   71", "   71", false},
      {pf::kKeyDown, "   71", "   72", false},
      {pf::kKeyCtrlPgUp, "   71", "   71", false},  // first page: cursor to the top
      {pf::CharKey('x'), "   71", "   71", true},
  };
  int bells_before = 0;
  std::size_t step = 0;
  f.backend().OnPoll([&](pf::HeadlessBackend& b) {
    if (step > 0 && step <= std::size(steps)) {
      const Step& s = steps[step - 1];
      std::vector<std::string> frame;
      for (int r = 1; r <= b.FrameRows(); ++r) frame.push_back(b.RowText(r));
      EXPECT_EQ(NumberAt(frame, 1), s.first_shown) << step;
      std::string under;
      for (int slot = 1; slot <= 9; ++slot) {
        if (b.At(3 + slot * 2, 2).attr == f.env().colours.pick.selected)
          under = NumberAt(frame, slot);
      }
      EXPECT_EQ(under, s.under_bar) << step;
      EXPECT_EQ(b.Bells() > bells_before, s.bell) << step;
    }
    bells_before = b.Bells();
    ++step;
  });
  for (const Step& s : steps) f.backend().PushKey(s.key);
  f.backend().PushKey(pf::kKeyEsc);
  EXPECT_EQ(Show(), kLeftList);
  EXPECT_EQ(step, std::size(steps) + 1);
  EXPECT_TRUE(f.reads.empty());
}

TEST_F(ListScreenTest, EnterReadsAndTheListFollowsTheReader) {
  // The reader ends on the tenth message: the list comes back with the page moved there
  // and the marks of what was read.
  f.outcomes.push_back({kLeftList, 10});
  Watch();
  f.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter, pf::kKeyEsc});
  EXPECT_EQ(Show(), kLeftList);
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0].position, 2);
  EXPECT_EQ(f.reads[0].count, 11);
  EXPECT_FALSE(f.reads[0].personal);
  const std::vector<std::string>& after = frames.back();
  EXPECT_EQ(NumberAt(after, 1), "   72");
  EXPECT_EQ(after[4][11], '*');                                          // message 72, read now
  EXPECT_EQ(f.backend().At(21, 2).attr, f.env().colours.pick.selected);  // message 80
}

TEST_F(ListScreenTest, ReaderCodeOtherThanBackClosesTheList) {
  f.outcomes.push_back({kNextConference, 0});
  f.backend().PushKey(pf::kKeyEnter);
  EXPECT_EQ(Show(), kNextConference);
  EXPECT_EQ(f.backend().Pending(), 0u);
}

TEST_F(ListScreenTest, MessageNumberPrompt) {
  Watch();
  f.backend().PushKeys({pf::CharKey('7'), pf::CharKey('7')});
  f.backend().PushKeys({pf::kKeyEnter});
  EXPECT_EQ(Show(), kLeftList);
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0].number, 77);
  EXPECT_EQ(f.reads[0].position, 7);
  // The prompt with the digits typed so far, on the bottom line at column 11.
  bool prompted = false;
  for (const auto& frame : frames)
    prompted |= frame[24].substr(10, 25) == "Enter Message Number : 77";
  EXPECT_TRUE(prompted);
}

TEST_F(ListScreenTest, NumberNotInTheList) {
  Watch();
  // The desktop's clock stays off the bottom line while the prompt and the notice are there.
  std::vector<bool> holds;
  f.env().hold_status_line = [&holds](bool hold) { holds.push_back(hold); };
  const int bells = f.backend().Bells();
  f.backend().PushKeys({pf::CharKey('5'), pf::kKeyBackspace, pf::CharKey('9'), pf::kKeyEnter,
                        pf::kKeyDown, pf::kKeyEsc});
  EXPECT_EQ(Show(), kLeftList);
  EXPECT_TRUE(f.reads.empty());
  EXPECT_GT(f.backend().Bells(), bells);
  // Shown at column 5 of the bottom line until the next key, which still acts.
  ASSERT_GE(frames.size(), 3u);
  const auto& notice_frame = frames[frames.size() - 2];
  EXPECT_EQ(notice_frame[24].substr(4, 33), "Message #9 is not in this list   ");
  EXPECT_EQ(frames.back()[22].substr(57, 19), " Total Msgs :   11 ");
  EXPECT_EQ(f.backend().At(7, 2).attr, f.env().colours.pick.selected);
  EXPECT_EQ(holds, (std::vector<bool>{true, false}));
  EXPECT_EQ(NotInListNotice(123456), "Message #123456 is not in this list");
}

// O opens the order menu: the list is sorted again at once, the bar staying on its
// message, the frame naming the order, and the lists read after it keep the order.
TEST_F(ListScreenTest, OrderKeySortsTheListAgain) {
  Watch();
  f.backend().PushKeys({pf::kKeyDown, pf::CharKey('o'), pf::CharKey('R'), pf::kKeyEnter});
  f.backend().PushKeys({pf::CharKey('O'), pf::kKeyEsc, pf::kKeyEsc});
  EXPECT_EQ(Show(), kLeftList);
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames.front()[22].substr(42, 34), " Order: Number  Total Msgs :   11 ");
  // The order menu, the order in force under its bar.
  const std::vector<std::string>& menu = frames[2];
  EXPECT_NE(menu[5].find("Sort by"), std::string::npos);
  EXPECT_EQ(menu[6].substr(31, 11), " Number    ");
  EXPECT_EQ(menu[8].substr(31, 11), " Recipient ");
  // By recipient: the ALL messages first, then the one to the user, whom the bar follows
  // to the end of the list.
  const std::vector<std::string>& sorted = frames[4];
  EXPECT_EQ(sorted[22].substr(39, 18), " Order: Recipient ");
  EXPECT_EQ(NumberAt(sorted, 1), "   74");
  EXPECT_EQ(NumberAt(sorted, 9), "   72");
  EXPECT_EQ(list.At(11).MsgNumber, 72);
  EXPECT_EQ(list.At(1).MsgNumber, 71);
  EXPECT_EQ(f.env().sort_method, 2);
  EXPECT_EQ(f.env().SortMethodInForce(), 2);
  // Esc in the menu keeps the order.
  EXPECT_EQ(frames.back()[22].substr(39, 18), " Order: Recipient ");
}

TEST_F(ListScreenTest, MouseAndListHooks) {
  std::vector<std::int32_t> asked;
  f.env().subject_list = [&asked](const MessageList&, std::int32_t position) {
    asked.push_back(position);
    return 9;
  };
  // A click on another message moves the bar, a click on the bar reads it; S reads the
  // message chosen in the subject list; P without a participant list beeps.
  f.backend().PushClick(pf::ScreenPos{9, 30});
  f.backend().PushClick(pf::ScreenPos{10, 30});
  f.backend().PushKeys({pf::CharKey('s'), pf::CharKey('P'), pf::kKeyEsc});
  const int bells = f.backend().Bells();
  EXPECT_EQ(Show(), kLeftList);
  ASSERT_EQ(f.reads.size(), 2u);
  EXPECT_EQ(f.reads[0].number, 73);
  EXPECT_EQ(f.reads[1].number, 79);
  EXPECT_EQ(asked, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(f.backend().Bells(), bells + 1);
}

TEST(ListScreenRules, PageRowsMarksAndUserName) {
  // The window (page x 2 + 4 rows from row 2) ends above the status line and covers the
  // desktop markers (rows - 5 to rows - 3).
  for (const auto& [rows, page] : {std::pair{25, 9}, std::pair{43, 18}, std::pair{50, 22}}) {
    EXPECT_EQ(ListPageRows(rows), page);
    const int bottom = 2 + page * 2 + 4 - 1;
    EXPECT_LT(bottom, rows) << rows;
    EXPECT_GE(bottom, rows - 3) << rows;
  }
  EXPECT_EQ(ListMark(0), ' ');
  EXPECT_EQ(ListMark(stRead), '*');
  EXPECT_EQ(ListMark(stReplied), '!');
  EXPECT_EQ(ListMark(stReplied | stRead), '!');
  EXPECT_TRUE(IsToUser("test user", "TEST USER"));
  EXPECT_TRUE(IsToUser("Test User   ", "TEST USER"));
  EXPECT_FALSE(IsToUser(" Test User", "TEST USER"));
  EXPECT_FALSE(IsToUser("Test Users", "TEST USER"));
  EXPECT_FALSE(IsToUser("", ""));
}

class TallListScreenTest : public ListScreenTest {
 protected:
  TallListScreenTest() : ListScreenTest(50) {}
  void SetUp() override {
    f.kit().SetLineMode(pf::LineMode::kTall);
    ListScreenTest::SetUp();
  }
};

TEST_F(TallListScreenTest, FiftyRowsShowElevenWithoutArrows) {
  Watch();
  f.backend().PushKey(pf::kKeyEsc);
  Show();
  const std::vector<std::string>& s = frames.front();
  // Eleven messages fit on a 50-row page: rows 2..27.
  EXPECT_EQ(NumberAt(s, 11), "   81");
  EXPECT_EQ(s[26].substr(57, 19), " Total Msgs :   11 ");
  EXPECT_NE(static_cast<std::uint8_t>(s[26][77]), 24);
}

}  // namespace
}  // namespace poread::store
