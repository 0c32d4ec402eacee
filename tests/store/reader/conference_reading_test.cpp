#include "store/reader/conference_reading.h"

#include <gtest/gtest.h>

#include "platform/kit/keys.h"
#include "store/list_fixture.h"
#include "store/messages/mail_fdx.h"

namespace poread::store {
namespace {

namespace pf = platform;
using testing::FixtureMessage;
using testing::ListFixture;

// Conferences 1..4: 1 has three messages, 2 none, 3 one (read when `third_read`), 4 two;
// one direct and one keyword message.
void BuildPacket(ListFixture& f, bool third_read) {
  f.Conferences({{1, "General"}, {2, "Empty"}, {3, "(TECH) Technique"}, {4, "Last"}});
  // The message numbers run in the order of the index, so message 2 is index entry 2. Messages 1,
  // 3 and 5 make up conference 1, and message 5 is also the direct one.
  f.Messages({
      {.conference = 1, .number = 1, .from = "Zed"},
      {.conference = 3, .number = 2, .status = static_cast<std::uint8_t>(third_read ? stRead : 0)},
      {.conference = 1, .number = 3},
      {.conference = 4, .number = 4},
      {.conference = 1, .number = 5, .to = "Test User", .kind = 'D'},
      {.conference = 4, .number = 6, .kind = 'K'},
  });
  // With this off, messages already read are still listed. WhereAutoJoinStops needs that to open
  // conference 3 when its single message is read.
  f.config().Set(config::kSkipMailAlreadyRead, false);
}

// Marks conference `n` and reads it.
int ReadMarked(ListFixture& f, std::int32_t& n, int text = 213) {
  // The marks have to be set before the call, because ReadConference lists what is marked. This
  // covers the first conference; the loop itself takes care of those it joins later. The number
  // 213 selects the notice for an empty list.
  MarkConference(f.packet().index, f.packet().conferences, n, ListFilterFrom(f.config()));
  return ReadConference(f.env(), n, text);
}

bool ShownSomewhere(const std::vector<std::string>& rows, std::string_view text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// Adds the rows of every polled frame, so a notice that was on screen for a moment can still be
// found afterwards. The hook keeps a reference to the caller's vector, which has to outlive the
// polling.
void CollectRows(ListFixture& f, std::vector<std::string>& rows) {
  f.backend().OnPoll([&rows](pf::HeadlessBackend& b) {
    for (int r = 1; r <= b.FrameRows(); ++r) rows.push_back(b.RowText(r));
  });
}

class ReadingLoop : public ::testing::Test {
 protected:
  void Build(bool third_read) { BuildPacket(f, third_read); }
  int Read(std::int32_t& n, int text = 213) { return ReadMarked(f, n, text); }
  ListFixture f;
};

TEST_F(ReadingLoop, NextConferenceWithAutoJoin) {
  Build(false);
  f.config().Set(config::kAutoJoinConferences, true);
  f.config().Set(config::kSkipMailAlreadyRead, false);
  std::vector<std::string> titles;
  f.backend().OnPoll([&titles](pf::HeadlessBackend& b) { titles.push_back(b.RowText(2)); });
  // Conference 1: read its first message, ask for the next conference; conference 3:
  // back to its list, then Esc.
  f.outcomes = {{kNextConference, 0}, {kLeftList, 0}};
  // The first Enter opens message 1, whose outcome leads to conference 3; the second opens message
  // 2 there, and Esc leaves that list.
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEsc});
  std::int32_t n = 1;
  EXPECT_EQ(Read(n), kLeftList);
  // The conference number is changed in place to the one read last. Conference 2 has no messages
  // and is passed over.
  EXPECT_EQ(n, 3);
  ASSERT_EQ(f.reads.size(), 2u);
  EXPECT_EQ(f.reads[0].number, 1);
  EXPECT_EQ(f.reads[0].count, 3);
  EXPECT_EQ(f.reads[1].number, 2);
  EXPECT_EQ(f.reads[1].count, 1);
  ASSERT_GE(titles.size(), 3u);
  EXPECT_NE(titles.front().find("General"), std::string::npos);
  EXPECT_NE(titles.back().find("(TECH) Technique"), std::string::npos);
  // The index went to MAIL.FDX with the read marks, and the counters follow the lists.
  MessageIndex saved;
  ASSERT_EQ(LoadMailFdx(f.dir(), BundleFamily::kQwk, 0, saved), pf::kArrayOk);
  IndexEntry e;
  saved.Get(2, e);
  // The read mark must be in the saved file, while the mark that put the message on the list is
  // cleared before saving.
  EXPECT_EQ(e.Status & stRead, stRead);
  EXPECT_EQ(e.Status & stListed, 0);
  // The totals are messages and read messages: one of three here, and the single one of conference
  // 3 below.
  EXPECT_EQ(f.packet().counters.Get(1), (ConfTotals{3, 1}));
  EXPECT_EQ(f.packet().counters.Get(3), (ConfTotals{1, 1}));
}

// In the first two rows the loop hands kNextConference back to its caller and the number stays 1.
// In the second, conference 4 still has unread mail, but conference 3 comes first and is read, and
// that ends the search.
TEST(ReadingLoopJoin, WhereAutoJoinStops) {
  struct Case {
    bool auto_join;
    bool skip_read_conference;
    bool third_read;
    std::int32_t last;
    std::size_t reads;
    int exit_code;
  } cases[] = {
      {false, false, false, 1, 1, kNextConference},
      // The next conference with mail is read through: the loop stops instead of looking
      // further.
      {true, true, true, 1, 1, kNextConference},
      {true, false, true, 3, 2, kLeftList},
      {true, true, false, 3, 2, kLeftList},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, since a loop that stops early leaves keys and outcomes unused
    // and these would spill into the next row.
    ListFixture f;
    BuildPacket(f, c.third_read);
    f.config().Set(config::kAutoJoinConferences, c.auto_join);
    f.config().Set(config::kSkipConferenceAlreadyRead, c.skip_read_conference);
    f.outcomes = {{kNextConference, 0}, {kLeftList, 0}};
    f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEsc});
    std::int32_t n = 1;
    EXPECT_EQ(ReadMarked(f, n), c.exit_code);
    EXPECT_EQ(n, c.last);
    EXPECT_EQ(f.reads.size(), c.reads);
  }
}

TEST_F(ReadingLoop, NothingToReadShowsTheCallersNotice) {
  Build(false);
  std::vector<std::string> rows;
  CollectRows(f, rows);
  std::int32_t n = 2;
  EXPECT_EQ(Read(n), kLeftList);
  EXPECT_TRUE(f.reads.empty());
  EXPECT_TRUE(ShownSomewhere(rows, "No messages to read in this conference."));
  // With nothing listed, nothing was changed, so no index is written.
  EXPECT_FALSE(MailFdxExists(f.dir()));
}

TEST_F(ReadingLoop, KeptListAndLowMemory) {
  Build(false);
  f.config().Set(config::kKeepAreaLists, 1);
  f.config().Set(config::kAreaListTracking, 1);
  // Leaving the list is what writes the kept list. Its file is named after the conference number.
  f.backend().PushKey(pf::kKeyEsc);
  std::int32_t n = 1;
  Read(n);
  EXPECT_TRUE(std::filesystem::exists(f.dir() / "1.mhi"));
  // The second reading takes the kept list: a beep and no sorting by the new method.
  f.config().Set(config::kSortMethod, config::SortMethod::kAuthor);
  std::vector<std::uint16_t> order;
  // Replaces the reader to note the order of the list it is given; it goes back to the list at the
  // same position.
  f.env().read_message = [&order](MessageList& list, std::int32_t position, bool) {
    for (const ListEntry& e : list.entries) order.push_back(e.MsgNumber);
    return ReadOutcome{kLeftList, position};
  };
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc});
  Read(n);
  EXPECT_EQ(order, (std::vector<std::uint16_t>{1, 3, 5}));
  // Without the kept list the same reading sorts by author.
  f.config().Set(config::kKeepAreaLists, 0);
  order.clear();
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc});
  Read(n);
  // "Zed" wrote message 1, so sorting by author puts it last, and 3 and 5 keep their order. The
  // reading before this one gave 1, 3, 5 under the same sort setting, which shows that the kept
  // list was used.
  EXPECT_EQ(order, (std::vector<std::uint16_t>{3, 5, 1}));
  f.config().Set(config::kKeepAreaLists, 1);

  // With 19999 reported as free the reading is given up before the reader is called, so the order
  // stays empty. The Esc queued below is for the notice.
  f.env().free_memory = [] { return std::uint64_t{19999}; };
  std::vector<std::string> rows;
  CollectRows(f, rows);
  f.backend().PushKey(pf::kKeyEsc);
  order.clear();
  EXPECT_EQ(Read(n), kLeftList);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(ShownSomewhere(rows, "[ LOW MEMORY IN Process Mail AD Mail Gatherer]"));
}

TEST_F(ReadingLoop, PersonalAndKeywordMail) {
  Build(false);
  test::WriteText(f.dir() / "dusrcfg.kw", "zebra\r\nAPPLE\r\n\r\nzebra\r\nmango\r\n");
  std::vector<std::string> during;
  std::vector<std::uint16_t> listed;
  bool personal = false;
  f.env().keywords = &during;
  std::vector<std::string> keywords_seen;
  // The keyword list is copied inside the reader because it is filled for the time of the reading
  // and empty again afterwards.
  f.env().read_message = [&](MessageList& list, std::int32_t position, bool is_personal) {
    personal = is_personal;
    keywords_seen = during;
    for (const ListEntry& e : list.entries) listed.push_back(e.MsgNumber);
    return ReadOutcome{kLeftList, position};
  };
  std::vector<std::string> titles;
  f.backend().OnPoll([&titles](pf::HeadlessBackend& b) { titles.push_back(b.RowText(2)); });

  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc});
  // The two flags ask for personal and for keyword mail. Together they give one list with messages
  // 5 and 6, and each by itself gives one of them.
  ReadPersonalMail(f.env(), true, false);
  EXPECT_EQ(listed, (std::vector<std::uint16_t>{5}));
  EXPECT_TRUE(personal);
  EXPECT_TRUE(keywords_seen.empty());
  ASSERT_FALSE(titles.empty());
  EXPECT_NE(titles.front().find("Personal Mail"), std::string::npos);

  listed.clear();
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc});
  ReadPersonalMail(f.env(), true, true);
  EXPECT_EQ(listed, (std::vector<std::uint16_t>{5, 6}));
  // The blank line and the second "zebra" of the file are dropped, and the rest is sorted.
  EXPECT_EQ(keywords_seen, (std::vector<std::string>{"APPLE", "mango", "zebra"}));
  EXPECT_TRUE(during.empty());

  listed.clear();
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc});
  ReadPersonalMail(f.env(), false, true);
  EXPECT_EQ(listed, (std::vector<std::uint16_t>{6}));
  // Tracking after personal mail tallies every conference again.
  EXPECT_EQ(f.packet().counters.Get(kPersonalMailConference), (ConfTotals{2, 0}));
}

TEST_F(ReadingLoop, ByConferenceRemembersTheConferenceReadLast) {
  Build(false);
  f.config().Set(config::kAutoJoinConferences, true);
  pf::PickPosition remembered;
  ConferenceScreens screens{f.kit(), f.packet(), f.config(), f.env().language, {}, {},
                            false,   {},         {},         &remembered};
  // Pick conference 1 (the line after the heading, where the bar starts), go on to 3
  // from its reader, leave the list; the selection list comes back on conference 3's
  // line and is left.
  f.outcomes = {{kNextConference, 0}};
  // The first Enter picks the conference, the next two open a message in 1 and in 3, and Esc
  // leaves the list of 3. The queue is then empty, which ends the selection list.
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEsc});
  ReadByConference(f.env(), screens);
  ASSERT_EQ(f.reads.size(), 2u);
  EXPECT_EQ(f.reads[1].number, 2);
  // Lines: heading, 1, 3, 4 (2 has no mail).
  EXPECT_EQ(remembered.current, 3);

  // A preselected conference is read once, without the selection list.
  f.reads.clear();
  f.outcomes.clear();
  f.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc});
  // The third argument stands for the choice in the list. Both keys go to the conference itself,
  // and the call returns after it.
  ReadByConference(f.env(), screens, 4);
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0].number, 4);
}

TEST(ReadingRules, TitlesAndNextConference) {
  ListFixture f;
  f.Conferences({{5, "(FIVE) Five"}, {6, "Six"}, {7, "Seven"}});
  f.Messages({{.conference = 5, .number = 1}, {.conference = 7, .number = 2, .status = stRead}});
  EXPECT_EQ(ReadingTitle(f.packet(), -2), "Keyword Mail");
  EXPECT_EQ(ReadingTitle(f.packet(), -1), "Personal Mail");
  EXPECT_EQ(ReadingTitle(f.packet(), 5), "(FIVE) Five");
  EXPECT_EQ(ReadingTitle(f.packet(), 99), "Mail Forum");
  // Conference 6 has no messages, so 7 follows 5. Once read conferences are skipped there is none
  // left. The search doesn't start over after the last conference, an unknown number finds
  // nothing, and from personal mail, -1, it begins with the first conference.
  EXPECT_EQ(NextConferenceToJoin(f.packet().counters, 5, false), std::optional<std::int32_t>(7));
  EXPECT_EQ(NextConferenceToJoin(f.packet().counters, 5, true), std::nullopt);
  EXPECT_EQ(NextConferenceToJoin(f.packet().counters, 7, false), std::nullopt);
  EXPECT_EQ(NextConferenceToJoin(f.packet().counters, 99, false), std::nullopt);
  EXPECT_EQ(NextConferenceToJoin(f.packet().counters, -1, false), std::optional<std::int32_t>(5));
}

TEST(KeywordList, SortedWithoutDuplicates) {
  test::ScratchDir dir;
  test::WriteText(dir / "k.kw", "b\nA\nb\r\n\na\n");
  // LF and CR LF both end a line and blank lines are dropped. Duplicates are compared with case,
  // so "A" and "a" both stay. A file that is not there gives an empty list.
  EXPECT_EQ(LoadKeywordList(dir / "k.kw"), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_TRUE(LoadKeywordList(dir / "missing").empty());
}

}  // namespace
}  // namespace poread::store
