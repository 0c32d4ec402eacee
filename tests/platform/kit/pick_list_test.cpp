/*
 * Drives the pick list with queued keys and mouse clicks and checks the outcome, the chosen entry,
 * the drawn page and the place left behind. The fixture holds one list description, and each run
 * reads and updates the same position, so a second run in a test starts where the first stopped.
 * Entries, like screen rows and columns, count from 1. A run ends on a choice, a cancel or an exit
 * key, so the queued input has to finish with one of these.
 */
#include "platform/kit/pick_list.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"

namespace poread::platform {
namespace {

std::string Entry(std::int32_t i) {
  return "Entry " + std::to_string(i);
}

class PickListTest : public ::testing::Test {
 protected:
  PickListTest() {
    // Dots around and under the list show whether closing it puts the screen back.
    kit().screen().Fill(kit().screen().Bounds(), '.', kAttrNormal);
    spec_.count = 40;
    spec_.item_text = Entry;
    spec_.row = 5;
    spec_.col = 10;
    // Height and width measure the inside: the frame takes rows 5 and 16 and columns 10 and 31,
    // entries fill rows 6 to 15. With 40 entries and 10 to a page, the last page starts at 40 - 10
    // + 1 = 31.
    spec_.height = 10;
    spec_.width = 20;
    spec_.title = "Pick";
  }

  Kit& kit() { return hk_.kit(); }
  HeadlessBackend& keys() { return hk_.backend(); }
  PickResult Run() { return RunPickList(kit(), spec_, colours_, position_); }

  HeadlessKit hk_{kRows25};
  PickListSpec spec_;
  PickColours colours_;
  PickPosition position_;
};

// Paging keys from a known place: where the bar and the page end up.
TEST_F(PickListTest, PagingKeysMoveBarAndPage) {
  struct Case {
    PickPosition start;
    Key key;
    PickPosition end;
  };
  // Paging moves bar and top together and keeps the bar's offset in the page when the top is
  // limited: from 28 with top 25 the offset is 3, the top stops at 31, and the bar lands on 34.
  // When the page cannot move, the bar goes to the end instead: 35 with top 31 becomes 40. The
  // last case starts beyond the list and uses a key that moves nothing, so it shows the start
  // position being brought into range.
  const Case cases[] = {
      {{1, 1}, kKeyDown, {2, 1}},         {{10, 1}, kKeyDown, {11, 2}},
      {{1, 1}, kKeyUp, {1, 1}},           {{5, 5}, kKeyUp, {4, 4}},
      {{3, 1}, kKeyPgDn, {13, 11}},       {{35, 31}, kKeyPgDn, {40, 31}},
      {{28, 25}, kKeyPgDn, {34, 31}},     {{13, 11}, kKeyPgUp, {3, 1}},
      {{5, 3}, kKeyPgUp, {3, 1}},         {{3, 1}, kKeyPgUp, {1, 1}},
      {{17, 12}, kKeyEnd, {40, 31}},      {{17, 12}, kKeyHome, {1, 1}},
      {{17, 12}, kKeyCtrlPgDn, {40, 31}}, {{99, 99}, kKeyF2, {40, 31}},
  };
  for (const Case& c : cases) {
    position_ = c.start;
    // Enter closes the list right after the key under test, so the position reflects that one
    // move.
    keys().PushKeys({c.key, kKeyEnter});
    PickResult r = Run();
    EXPECT_EQ(r.outcome, PickOutcome::kChosen);
    EXPECT_EQ(position_, c.end) << KeyName(c.key) << " from " << c.start.current << "/"
                                << c.start.top << " gave " << position_.current << "/"
                                << position_.top;
    EXPECT_EQ(r.index, c.end.current);
  }
}

TEST_F(PickListTest, ShowsThePageAndRemembersItsPlace) {
  position_ = {12, 8};
  bool looked = false;
  keys().OnPoll([&](HeadlessBackend& b) {
    // The callback runs on every poll, but only the first one sees the page before the Down key is
    // handled.
    if (looked) return;
    looked = true;
    EXPECT_EQ(b.RowText(5).substr(9, 22), std::string("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Pick "
                                                      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"));
    EXPECT_EQ(b.RowText(6).substr(10, 20), " Entry 8            ");
    EXPECT_EQ(b.RowText(15).substr(10, 20), " Entry 17           ");
    // With entry 8 at the top in row 6, entry 12 is on row 6 + (12 - 8) = 10.
    EXPECT_EQ(b.At(10, 11).attr, colours_.selected) << "the bar on entry 12";
    EXPECT_EQ(b.At(9, 11).attr, colours_.item);
    EXPECT_EQ(b.At(6, 31).ch, 0x18) << "more above";
    EXPECT_EQ(b.At(15, 31).ch, 0x19) << "more below";
    EXPECT_EQ(b.RowText(16).substr(22, 7), " 12/40 ");
  });
  keys().PushKeys({kKeyDown, kKeyEsc});
  PickResult r = Run();
  EXPECT_TRUE(looked);
  EXPECT_EQ(r.outcome, PickOutcome::kCancel);
  // A cancelled run reports index 0, which is no entry, since entries start at 1.
  EXPECT_EQ(r.index, 0);
  EXPECT_EQ(position_, (PickPosition{13, 8})) << "the place is kept on cancel too";
  // RowText reads the backend's frame, so the restored screen has to be presented before it is
  // compared.
  kit().Refresh();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(keys().RowText(row), std::string(80, '.'));

  keys().PushKey(kKeyEnter);
  EXPECT_EQ(Run().index, 13) << "reopened where it was left";
}

TEST_F(PickListTest, MouseMovesThenPicksAndScrollArrowsPage) {
  position_ = {1, 1};
  // Rows 6..15 hold entries 1..10. First click moves, the second on the same entry picks.
  keys().PushClick(ScreenPos{9, 15});
  keys().PushClick(ScreenPos{9, 15});
  PickResult r = Run();
  EXPECT_EQ(r.outcome, PickOutcome::kChosen);
  EXPECT_EQ(r.index, 4);

  // The down arrow on the frame pages; the right button cancels.
  keys().PushClick(ScreenPos{15, 31});
  keys().PushClick(ScreenPos{15, 31}, kKeyMouseRight);
  r = Run();
  EXPECT_EQ(r.outcome, PickOutcome::kCancel);
  // The second run starts at entry 4 with top 1, where the first left it; one page down gives 14
  // with top 11.
  EXPECT_EQ(position_, (PickPosition{14, 11}));
}

TEST_F(PickListTest, FirstLettersHelpAndExitKeys) {
  const std::vector<std::string> names = {"alpha", "Bravo", "  beta", "charlie", "bongo"};
  spec_.count = static_cast<std::int32_t>(names.size());
  // The list passes indexes from 1, while the vector counts from 0.
  spec_.item_text = [&](std::int32_t i) { return names[static_cast<std::size_t>(i - 1)]; };
  spec_.height = 0;
  spec_.width = 0;
  spec_.hot_first_letter = true;
  spec_.help = 450;
  std::vector<std::pair<std::uint16_t, std::int32_t>> helped;
  spec_.on_help = [&](std::uint16_t help, std::int32_t index) { helped.emplace_back(help, index); };
  std::vector<std::int32_t> spoken;
  spec_.on_highlight = [&](std::int32_t index, const std::string&) { spoken.push_back(index); };
  spec_.exit_keys = {kKeyF10};
  position_ = {1, 1};

  // Letters match in either case and past leading blanks, so "Bravo", "  beta" and "bongo" all
  // answer to b. No entry starts with x, so that key leaves the bar alone.
  keys().PushKeys({'b', 'B', 'b', kKeyF1, 'b', 'x', kKeyF10});
  PickResult r = Run();
  EXPECT_EQ(r.outcome, PickOutcome::kExitKey);
  EXPECT_EQ(r.exit_key, kKeyF10);
  EXPECT_EQ(position_.current, 2) << "b: 2, 3, 5, then round to 2";
  // The callback is told of the opening entry first, then of each move; the help key and the
  // unmatched x add nothing.
  EXPECT_EQ(spoken, (std::vector<std::int32_t>{1, 2, 3, 5, 2}));
  // Help gets the list's help number and the highlighted entry, and the list stays open for the
  // keys that follow.
  EXPECT_EQ(helped, (std::vector<std::pair<std::uint16_t, std::int32_t>>{{450, 5}}));
}

TEST_F(PickListTest, EmptyListIsNotShown) {
  spec_.count = 0;
  PickResult r = Run();
  EXPECT_EQ(r.outcome, PickOutcome::kCancel);
  // No key is queued: an empty list returns at once, without presenting a single frame.
  EXPECT_EQ(keys().Presents(), 0);
}

TEST(PickColours, TakeTheColourRecordOrder) {
  // Seven different values, so any two swapped fields would make the test fail.
  const std::uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
  PickColours c = PickColours::FromBytes(std::span<const std::uint8_t, 7>(bytes));
  EXPECT_EQ(c.item, 1);
  EXPECT_EQ(c.frame, 2);
  EXPECT_EQ(c.title, 3);
  EXPECT_EQ(c.selected, 4);
  EXPECT_EQ(c.hot, 5);
  EXPECT_EQ(c.scroll, 6);
  EXPECT_EQ(c.status, 7);
}

}  // namespace
}  // namespace poread::platform
