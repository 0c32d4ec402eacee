/*
 * Checks how a message list becomes jump lists of subjects and participants, how a line is picked
 * from them, and how kludge lines are shown. Entries built by ListOf pass through SubjectItems and
 * ParticipantItems, whose items pair a display text with the 0-based index of the entry to jump
 * to. The screen tests run on a headless 25-row kit: keys are queued before the call that reads
 * them, and a poll callback copies the rows while the window is up.
 */
#include "store/reader/subject_lists.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"
#include "platform/kit/keys.h"

namespace poread::store {
namespace {

namespace pf = platform;

// Message numbers count from 1 while item positions count from 0, so the entry at position 3 has
// number 4.
MessageList ListOf(const std::vector<std::tuple<const char*, const char*, const char*>>& msgs) {
  MessageList list;
  std::uint16_t number = 1;
  for (const auto& [from, to, subject] : msgs) {
    ListEntry e;
    e.From = from;
    e.To = to;
    e.Subject = subject;
    e.MsgNumber = number++;
    list.entries.push_back(e);
  }
  return list;
}

TEST(SubjectListTest, GroupsNeighbouringSubjects) {
  const MessageList list = ListOf({{"A", "B", "Hello"},
                                   {"B", "A", "RE: Hello"},
                                   {"A", "B", "Re: hello"},
                                   {"C", "D", "re:  RE:Other"},
                                   {"D", "C", "Hello"}});
  const std::vector<JumpItem> items = SubjectItems(list);
  ASSERT_EQ(items.size(), 3u);
  // Entries 0 to 2 merge because reply prefixes and case are ignored. The subject is padded to 50
  // columns and the count right-aligned in 5, which gives the 55 checked below.
  EXPECT_EQ(items[0].text, "HELLO" + std::string(45, ' ') + "    3");
  EXPECT_EQ(items[0].position, 0);
  EXPECT_EQ(items[1].text.substr(0, 6), "OTHER ");
  EXPECT_EQ(items[1].position, 3);
  // Entry 4 is HELLO again but gets its own item, since OTHER stands between it and the first
  // group.
  EXPECT_EQ(items[2].position, 4);
  EXPECT_EQ(items[2].text.size(), 55u);
  // Long subjects are cut to 50 columns before the count.
  const MessageList long_list = ListOf({{"A", "B", std::string(60, 'x').c_str()}});
  EXPECT_EQ(SubjectItems(long_list)[0].text, std::string(50, 'X') + "    1");
}

TEST(ParticipantListTest, NamesOnceInOrderWithFirstPosition) {
  const MessageList list = ListOf({{"Zed", "All", "s"},
                                   {"Carol", "Bob", "s"},
                                   {"JOHN SMITH", "Zed", "s"},
                                   {"Dave", "John Smith", "s"},
                                   {"Bob", "Carol", "s"}});
  const std::vector<JumpItem> items = ParticipantItems(list);
  std::vector<std::string> names;
  for (const JumpItem& item : items) names.push_back(item.text);
  // Names that differ only in case count once, in the spelling met first, so "John Smith" in entry
  // 3 adds nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"All", "Bob", "Carol", "Dave", "JOHN SMITH", "Zed"}));
  // Bob is the recipient of entry 1 before he sends entry 4; JOHN SMITH was met first.
  EXPECT_EQ(items[1].position, 1);
  EXPECT_EQ(items[4].position, 2);
  EXPECT_EQ(items[5].position, 0);
}

TEST(JumpListTest, PicksRemembersAndLeaves) {
  pf::HeadlessKit hk(25);
  const MessageList list = ListOf({{"A", "B", "One"}, {"A", "B", "Two"}, {"A", "B", "Three"}});
  JumpListContext context{hk.kit(), pf::PickColours{}, {}, {}, false};
  pf::PickPosition remembered;
  const ListPickHook subjects = SubjectListHook(context, remembered);
  std::vector<std::string> frame;
  // Only the first poll is kept, before any later key moves the bar. Screen row r lands in frame[r
  // - 1].
  hk.backend().OnPoll([&frame](pf::HeadlessBackend& b) {
    if (frame.empty()) {
      for (int r = 1; r <= 25; ++r) frame.push_back(b.RowText(r));
    }
  });
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyDown, pf::kKeyEnter});
  // Two downs reach the third item, position 2, which the hook returns as 3.
  EXPECT_EQ(subjects(list, 1), 3);  // 1-based for the list screen
  EXPECT_EQ(remembered.current, 3);
  // The window: column 6, row 3, titled " SUBJECT LIST ".
  ASSERT_FALSE(frame.empty());
  EXPECT_NE(frame[2].find(" SUBJECT LIST "), std::string::npos);
  EXPECT_EQ(frame[3].find("ONE"), 7u);
  // The remembered line is where the bar starts; Esc gives nothing.
  hk.backend().PushKeys({pf::kKeyUp, pf::kKeyEsc});
  EXPECT_EQ(subjects(list, 1), 0);
  EXPECT_EQ(remembered.current, 2);
  // The participant list jumps to the first message of the name chosen.
  pf::PickPosition people;
  hk.backend().PushKeys({pf::kKeyEnter});
  EXPECT_EQ(ParticipantListHook(context, people)(list, 1), 1);
  // An empty list shows nothing.
  const int presents = hk.backend().Presents();
  // Called directly, the list reports no choice as -1, because 0 is a valid position here.
  EXPECT_EQ(ShowSubjectList(context, MessageList{}, remembered), -1);
  EXPECT_EQ(hk.backend().Presents(), presents);
}

TEST(KludgeListTest, ShowsKludgeLinesAndWaits) {
  pf::HeadlessKit hk(25);
  const std::vector<std::string> lines{"Hello", "\x01MSGID: 1:2/3 abc", "text", "\x01PID: X 1"};
  EXPECT_EQ(KludgeLines(lines), (std::vector<std::string>{"\x01MSGID: 1:2/3 abc", "\x01PID: X 1"}));
  std::vector<std::string> frame;
  // Each poll appends 25 rows, so the indexes below 25 read the first one.
  hk.backend().OnPoll([&frame](pf::HeadlessBackend& b) {
    for (int r = 1; r <= 25; ++r) frame.push_back(b.RowText(r));
  });
  hk.backend().PushKey(pf::CharKey('x'));
  ShowKludgeList(hk.kit(), pf::WindowColors{}, lines);
  ASSERT_GE(frame.size(), 20u);
  EXPECT_NE(frame[9].find(" MAIL KLUDGES "), std::string::npos);
  EXPECT_EQ(frame[10].substr(5, lines[1].size()), lines[1]);
  EXPECT_EQ(frame[11].substr(5, lines[3].size()), lines[3]);
  EXPECT_EQ(hk.kit().windows().Depth(), 0);
}

}  // namespace
}  // namespace poread::store
