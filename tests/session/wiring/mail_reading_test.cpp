// The desktop's reading commands on an open packet: conference list, message list and
// the message shown in the reader, through the headless kit.

#include "session/wiring/mail_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "session/services/text_ids.h"
#include "store/list_fixture.h"
#include "store/messages/mail_fdx.h"
#include "store/reader/conference_reading.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

namespace pf = platform;
using store::testing::FixtureMessage;

class MailReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(dir_ / "POLANG.DEF", store::testing::kFixtureLanguage);
    s.language.Load((dir_ / "POLANG.DEF").string());
    s.work_dir = dir_.path().string() + "/";
    s.packet_open = true;
    s.message_base_missing = false;
    s.config.Set(config::kSkipMailAlreadyRead, false);
    store::testing::FillConferences({{1, "General"}, {2, "Other"}}, s.packet);
    store::testing::FillPacket(dir_.path(),
                               {
                                   {.conference = 1,
                                    .number = 11,
                                    .from = "Alice",
                                    .subject = "First",
                                    .text = "First text."},
                                   {.conference = 2,
                                    .number = 12,
                                    .from = "Bob",
                                    .subject = "Elsewhere",
                                    .text = "Other text."},
                                   {.conference = 1,
                                    .number = 13,
                                    .from = "Carol",
                                    .subject = "Second",
                                    .text = "Second text."},
                               },
                               s.packet);
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      for (int r = 1; r <= b.FrameRows(); ++r) rows.push_back(b.RowText(r));
    });
  }
  bool Shown(std::string_view text) const {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  store::IndexEntry Entry(std::int32_t n) const {
    store::IndexEntry e;
    s.packet.index.Get(n, e);
    return e;
  }

  test::ScratchDir dir_;
  pf::HeadlessKit hk{25};
  Session s;
  std::vector<std::string> rows;
};

TEST_F(MailReadingTest, ConferenceListMessageListAndReader) {
  // Conference 1 from the list, its first message, "+" to the second, back to the list,
  // out of the list and out of the conference list.
  hk.backend().PushKeys(
      {pf::kKeyEnter, pf::kKeyEnter, pf::CharKey('+'), pf::kKeyEsc, pf::kKeyEsc, pf::kKeyEsc});
  ReadMailByConference(s, hk.kit());
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_TRUE(Shown("FROM:    Alice"));
  EXPECT_TRUE(Shown("First text."));
  EXPECT_TRUE(Shown("Second text."));
  EXPECT_FALSE(Shown("Other text."));
  EXPECT_EQ(Entry(1).Status & store::stRead, store::stRead);
  EXPECT_EQ(Entry(2).Status & store::stRead, 0);
  EXPECT_EQ(Entry(3).Status & store::stRead, store::stRead);
  EXPECT_EQ(s.packet.LastMessage, 13);
  EXPECT_TRUE(store::MailFdxExists(dir_.path()));
  EXPECT_EQ(s.packet.counters.Get(1), (store::ConfTotals{2, 2}));
}

TEST_F(MailReadingTest, PlusAtTheLastMessageJoinsTheNextConference) {
  s.config.Set(config::kAutoJoinConferences, true);
  // At the last message '+' beeps twice; the third goes on to the next conference.
  hk.backend().PushKeys({pf::kKeyEnter, pf::kKeyEnd, pf::kKeyEnter, pf::CharKey('+'),
                         pf::CharKey('+'), pf::CharKey('+'), pf::kKeyEnter, pf::kKeyEsc,
                         pf::kKeyEsc, pf::kKeyEsc});
  ReadMailByConference(s, hk.kit());
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_TRUE(Shown("Other text."));
  EXPECT_EQ(Entry(2).Status & store::stRead, store::stRead);
  EXPECT_EQ(Entry(1).Status & store::stRead, 0);
  // The conference list comes back on the conference read last (after its heading).
  EXPECT_EQ(s.conference_list_position.current, 3);
}

// With speech on, the lists and the reader speak through the session's speech, in order:
// the conference list's lines, the message list's title, total and message, the reader's
// summary and its first page through the talking quoter.
TEST_F(MailReadingTest, SpeechSpeaksTheListsAndTheReaderInOrder) {
  store::testing::FillPacket(dir_.path(),
                             {{.conference = 1,
                               .number = 11,
                               .from = "Alice Smith",
                               .to = "Bob",
                               .subject = "Plans",
                               .text = "Hi Bob.\xE3"
                                       "B> Shall we meet?\xE3"
                                       "B> At noon?\xE3"
                                       "\xE3"
                                       "Yes, at noon.\xE3"}},
                             s.packet);
  s.speech = true;
  s.speech_switches.pick_lists = true;
  s.speech_switches.message_list = true;
  s.speech_switches.first_page = true;
  s.config.Set(config::kUseReaderTalkingQuoter, true);
  s.sfi.reader_header = "Area %AREA, message %NUM from %FROM about %SUB. ";
  s.sfi.quoter_prompt = "Press Enter to go on";
  s.sfi.selected_area = "Selected area.";
  s.voice.StartLog((dir_ / "sfi.log").string());
  pf::Kit& kit = hk.kit();
  pf::KitSpeech speech;
  speech.speak = [this](std::string_view text) { s.Speak(text); };
  speech.lists = true;
  kit.SetSpeech(speech);
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEsc,
                         pf::kKeyEsc, pf::kKeyEsc});
  ReadMailByConference(s, kit);
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_EQ(test::ReadText(dir_ / "sfi.log"),
            "     1     1     0  General\n"
            "Selected area.\n"
            "General\n"
            "Total Msgs : 1\n"
            "  1     11  Jan-11-96 10:00am  Alice Smith             Bob Plans\n"
            "Area 1, message 11 from Alice Smith about Plans. PUBLIC \n"
            "Alice Smith Said. \n"
            "Hi Bob. \n"
            "Quoting Bob. \n"
            " Shall we meet? \n"
            " At noon? \n"
            ". End Quote. \n"
            "Press Enter to go on\n"
            " \n"
            "Alice Smith Said. \n"
            "Yes, at noon. \n"
            "     1     1     1  General\n");
}

TEST_F(MailReadingTest, PersonalMailNotice) {
  hk.backend().PushKey(pf::kKeyEsc);
  ReadPersonalMail(s, hk.kit());
  EXPECT_TRUE(Shown("No personal mail to read."));
  rows.clear();
  hk.backend().PushKey(pf::kKeyEsc);
  ReadKeywordMail(s, hk.kit());
  EXPECT_TRUE(Shown("No keyword mail to read."));
}

TEST_F(MailReadingTest, ResetMarksAndClearReadBits) {
  for (std::int32_t n = 1; n <= 3; ++n) {
    store::IndexEntry e = Entry(n);
    e.Status = store::stRead | store::stReplied;
    e.Marks = store::mkKilled | store::mkTagged;
    s.packet.index.Put(n, e);
  }
  store::Tally(s.packet.index, s.packet.counters);
  // Each asks first; No (or Enter, the default) leaves every mark alone.
  hk.backend().PushKeys({pf::CharKey('n'), pf::kKeyEnter});
  ResetAllMarks(s, hk.kit());
  ClearAllReadMarks(s, hk.kit());
  EXPECT_TRUE(Shown(std::string(kClearAllMarksQuestion)));
  EXPECT_TRUE(Shown(std::string(kMarkAllUnreadQuestion)));
  EXPECT_EQ(Entry(2).Marks, store::mkKilled | store::mkTagged);
  EXPECT_EQ(Entry(3).Status, store::stRead | store::stReplied);
  hk.backend().PushKey(pf::CharKey('y'));
  ResetAllMarks(s, hk.kit());
  EXPECT_TRUE(Shown("Every message's marks are cleared."));
  EXPECT_EQ(Entry(2).Marks, 0);
  EXPECT_EQ(Entry(2).Status, store::stRead | store::stReplied);
  hk.backend().PushKey(pf::CharKey('y'));
  ClearAllReadMarks(s, hk.kit());
  EXPECT_TRUE(Shown("Every message is marked unread."));
  EXPECT_EQ(Entry(3).Status, store::stReplied);
  EXPECT_EQ(s.packet.counters.Get(1), (store::ConfTotals{2, 0}));
  // Without a packet nothing happens.
  s.packet_open = false;
  rows.clear();
  ResetAllMarks(s, hk.kit());
  EXPECT_TRUE(rows.empty());
}

// The messages a search found are read in the same reader as any other: R there starts
// a reply (the header form comes up; leaving it ends the flow).
TEST_F(MailReadingTest, TheReaderOfFoundMessagesReplies) {
  store::IndexEntry hit = Entry(3);
  hit.Status |= store::stListed;
  s.packet.index.Put(3, hit);
  hk.backend().PushKeys({pf::kKeyEnter, pf::CharKey('R'), pf::kKeyEsc, pf::kKeyEsc, pf::kKeyEsc});
  store::ListEnvironment env = MakeListEnvironment(s, hk.kit());
  std::int32_t conference = store::kKeywordMailConference;
  store::ReadConference(env, conference, text::kNoSearchHits);
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_TRUE(Shown("Second text."));
  EXPECT_TRUE(Shown("Reply Mail"));
  EXPECT_FALSE(Shown("not available"));
}

}  // namespace
}  // namespace poread::session
