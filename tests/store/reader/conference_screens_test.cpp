/*
 * Checks the conference list and the information window, first as plain lines of text and then on
 * a headless screen. The fixture builds a small packet whose counters come from Tally, so the list
 * can show messages and read messages for each conference. ConferenceListLines makes the lines for
 * each kind of list, and SelectConference shows them and handles the keys. The place of the bar
 * lives in position_, which is passed by pointer and so carries over from one call to the next
 * within a test. Keys are queued before a call, and poll hooks look at the screen while it runs.
 */
#include "store/reader/conference_screens.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"

namespace poread::store {
namespace {

namespace pf = platform;

ConferenceRec Conf(std::int16_t number, std::string title) {
  ConferenceRec rec;
  rec.ConfNumber = number;
  rec.Title = std::move(title);
  return rec;
}

TEST(ConferenceInformation, Lines) {
  // The title is cut to 54 characters, which here end with the blank after "past", so the expected
  // line ends with a blank as well.
  ConferenceRec rec = Conf(12, "A very long conference title that goes on and on past fifty-four");
  rec.ExtraText = "xtra";
  rec.EchoTag = "LONG.TAG";
  rec.NetDomain = "fidonet";
  rec.Moderator = "Jo Sysop";
  rec.PA = 0x4;
  rec.PF = 0xFB;
  rec.AN = 12 | 64 | 16 | 2 | 32;
  const std::vector<std::string> expected = {
      "Title         : A very long conference title that goes on and on past ",
      "Area Number   : 12 xtra",
      "Echo Tag      : LONG.TAG",
      "Network Domain: fidonet",
      "Moderator     : Jo Sysop",
      "Internal Data : PA:4 PF:FB AN:7E",
      "Attributes    : ECHO, ALIAS , ANONYMOUS, RECEIPTS, READ ONLY ",
      "Pondra Flags  : TAGLINES , FORWARDING , FILEENCL , NO KLUDGES , NO HIGHBIT , INTERNET , "
      "USENET ",
  };
  EXPECT_EQ(ConferenceInformationLines(rec), expected);
}

TEST(ConferenceInformation, AttributeChoices) {
  // The value 4 alone gives PRIVATE ONLY and 8 alone PUBLIC ONLY, but 12, which has both bits,
  // gives READ ONLY and neither of the others.
  struct Case {
    std::uint16_t an;
    std::uint8_t pf;
    std::string attributes, flags;
  } cases[] = {
      {0, 0, "Attributes    : LOCAL", "Pondra Flags  : NO TAGLINES "},
      {1 | 32, 1, "Attributes    : NET", "Pondra Flags  : TAGLINES "},
      {4, 0, "Attributes    : LOCAL, PRIVATE ONLY ", "Pondra Flags  : NO TAGLINES "},
      {8, 0, "Attributes    : LOCAL, PUBLIC ONLY ", "Pondra Flags  : NO TAGLINES "},
      {12, 0, "Attributes    : LOCAL, READ ONLY ", "Pondra Flags  : NO TAGLINES "},
  };
  for (const Case& c : cases) {
    ConferenceRec rec = Conf(1, "x");
    rec.AN = c.an;
    rec.PF = c.pf;
    const auto lines = ConferenceInformationLines(rec);
    // The lines are taken by place: the attributes are the seventh line and the flags the eighth,
    // so a line added before them would shift both.
    EXPECT_EQ(lines[6], c.attributes) << c.an;
    EXPECT_EQ(lines[7], c.flags) << c.an;
  }
}

// A packet of four conferences: 1 with 5 messages all read, 2 with 2 of which 1 read,
// 3 without messages, 300 with 1 unread; conference 2 carries an echo tag.
class ConferenceListTest : public ::testing::Test {
 protected:
  // The checks here are EXPECT because the fatal ASSERT macros of GoogleTest can't be used in a
  // constructor.
  ConferenceListTest() {
    language_.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    packet_.description.BbsName = "Test BBS";
    packet_.description.PacketId = "TESTPKT";
    std::vector<ConferenceRec> recs = {Conf(1, "General chat (GENERAL)"), Conf(2, "Second area"),
                                       Conf(3, "Empty area"), Conf(300, "Wide numbers")};
    recs[1].EchoTag = "SECOND";
    EXPECT_EQ(packet_.conferences.Create(4), 0);
    EXPECT_EQ(packet_.counters.Create(4), 0);
    for (int i = 0; i < 4; ++i) {
      // The slot in the record must be the one given to the counters below, or the list would show
      // the totals of another conference. Places 0 to 3 get slots 2 to 5.
      recs[static_cast<std::size_t>(i)].CounterSlot = static_cast<std::int16_t>(i + 2);
      packet_.conferences.Put(i, recs[static_cast<std::size_t>(i)]);
      packet_.counters.SetSlot(i + 2, recs[static_cast<std::size_t>(i)].ConfNumber);
    }
    const std::vector<IndexEntry> entries = {
        {1, 1, ' ', stRead, 0, 0}, {1, 2, ' ', stRead, 0, 0}, {1, 3, ' ', stRead, 0, 0},
        {1, 4, ' ', stRead, 0, 0}, {1, 5, ' ', stRead, 0, 0}, {2, 6, 'D', stRead, 0, 0},
        {2, 7, ' ', 0, 0, 0},      {300, 8, ' ', 0, 0, 0},
    };
    EXPECT_EQ(packet_.index.Create(static_cast<std::int32_t>(entries.size())), 0);
    for (std::size_t n = 0; n < entries.size(); ++n) {
      // The index counts its entries from 1, unlike the conference table, which starts at 0.
      packet_.index.Put(static_cast<std::int32_t>(n + 1), entries[n]);
    }
    // Has to come after the index and the slots are filled: it counts 5 messages with 5 read for
    // conference 1, 2 with 1 for conference 2, and 1 with 0 for conference 300.
    Tally(packet_.index, packet_.counters);
  }

  ConferenceScreens Screens() {
    return ConferenceScreens{hk_.kit(), packet_, config_, language_, {},
                             {},        false,   {},      {},        &position_};
  }
  std::vector<std::string> Texts(ConferenceListKind kind, bool speech = false) {
    std::vector<std::string> texts;
    for (const auto& line : ConferenceListLines(packet_, kind, config_, speech, "HEAD")) {
      texts.push_back(line.text);
    }
    return texts;
  }
  // Looks at the frame as it is now, so it has to be called from a poll hook to see a window that
  // will be closed again.
  bool ScreenShows(std::string_view text) {
    for (int row = 1; row <= hk_.backend().FrameRows(); ++row) {
      if (hk_.backend().RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  pf::HeadlessKit hk_{pf::kRows25};
  session::LanguageTable language_;
  config::ConfigRecord config_;
  Packet packet_;
  pf::PickPosition position_;
};

TEST_F(ConferenceListTest, LinesOfEveryKind) {
  // The reading list has a heading and leaves out conference 3, which has no mail. The other two
  // kinds show all four without counts, and the target list prefers the echo tag to the title.
  EXPECT_EQ(Texts(ConferenceListKind::kRead),
            (std::vector<std::string>{"HEAD", "     1     5     5  General chat (GENERAL)",
                                      "     2     2     1  Second area",
                                      "   300     1     0  Wide numbers"}));
  EXPECT_EQ(Texts(ConferenceListKind::kWrite),
            (std::vector<std::string>{"     1  General chat (GENERAL)", "     2  Second area",
                                      "     3  Empty area", "   300  Wide numbers"}));
  EXPECT_EQ(Texts(ConferenceListKind::kTarget),
            (std::vector<std::string>{"     1  General chat (GENERAL)", "     2  SECOND",
                                      "     3  Empty area", "   300  Wide numbers"}));
}

TEST_F(ConferenceListTest, SkipReadLeavesOutReadConferencesOnlyWhenReading) {
  config_.Set(config::kSkipConferenceAlreadyRead, true);
  const auto read = Texts(ConferenceListKind::kRead);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1], "     2     2     1  Second area");
  // The write list keeps all four, since one can write to a conference that has been read.
  EXPECT_EQ(Texts(ConferenceListKind::kWrite).size(), 4u);
}

TEST_F(ConferenceListTest, ShortTitlesAndMarks) {
  config_.Set(config::kUseShortTitlePickList, true);
  ConferenceRec rec;
  // Get fills a copy, so the change counts only after Put.
  packet_.conferences.Get(0, rec);
  rec.ReaderSelected = 1;
  rec.DoorSelected = 0;
  packet_.conferences.Put(0, rec);
  packet_.conferences.Get(1, rec);
  rec.DoorSelected = 1;
  packet_.conferences.Put(1, rec);
  // The mark takes the first column, before a number five wide; speech output gets a letter there
  // instead. Conference 1 has no echo tag and keeps its title even with short titles on.
  EXPECT_EQ(Texts(ConferenceListKind::kWrite)[0], "\xFB    1  General chat (GENERAL)");
  EXPECT_EQ(Texts(ConferenceListKind::kWrite, true)[0], "S    1  General chat (GENERAL)");
  // DoorSelected is set for this conference, but outside the door list it shows no mark. The door
  // list in turn ignores ReaderSelected for conference 1.
  EXPECT_EQ(Texts(ConferenceListKind::kWrite)[1], "     2  SECOND");
  const auto door = Texts(ConferenceListKind::kDoorSelection);
  EXPECT_EQ(door[0][0], ' ');
  EXPECT_EQ(door[1], "\xFB    2  SECOND");
}

TEST_F(ConferenceListTest, LongLinesAreCutTo75) {
  ConferenceRec rec;
  packet_.conferences.Get(3, rec);
  rec.Title = std::string(80, 'W');
  packet_.conferences.Put(3, rec);
  EXPECT_EQ(Texts(ConferenceListKind::kRead)[3].size(), 75u);
}

TEST_F(ConferenceListTest, TitleFallsBackToThePacketId) {
  EXPECT_EQ(ConferenceListTitle(packet_, ConferenceListKind::kRead, language_),
            "[ Conference Selection - Test BBS ]");
  // A name of 60 characters is too long for the title, so the packet id takes its place. The title
  // of the door list comes from the language table and uses neither.
  packet_.description.BbsName = std::string(60, 'B');
  EXPECT_EQ(ConferenceListTitle(packet_, ConferenceListKind::kRead, language_),
            "[ Conference Selection - TESTPKT ]");
  EXPECT_EQ(ConferenceListTitle(packet_, ConferenceListKind::kDoorSelection, language_),
            language_.Fetch(116));
}

// The rows left over are not the same for each screen: 11 of 25, 13 of 43, 12 of 50 and 10 of 30.
TEST(ConferenceListHeight, ByScreenRows) {
  EXPECT_EQ(ConferenceListHeight(25), 14);
  EXPECT_EQ(ConferenceListHeight(43), 30);
  EXPECT_EQ(ConferenceListHeight(50), 38);
  EXPECT_EQ(ConferenceListHeight(30), 20);
}

TEST_F(ConferenceListTest, EnterChoosesAndThePlaceIsRemembered) {
  auto screens = Screens();
  // The bar starts on the first conference, not on the heading above it.
  hk_.backend().PushKeys({pf::kKeyEnter});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), 1);
  EXPECT_EQ(position_.current, 2);
  hk_.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), 2);
  EXPECT_EQ(position_.current, 3);
  // The next list starts on the same line.
  hk_.backend().PushKeys({pf::kKeyEnter});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), 2);
  // The heading chooses conference 0; the list after that starts below it again; Esc
  // chooses nothing.
  hk_.backend().PushKeys({pf::kKeyHome, pf::kKeyEnter});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), 0);
  hk_.backend().PushKeys({pf::kKeyEnter});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), 1);
  hk_.backend().PushKeys({pf::kKeyEsc});
  // Leaving with Esc has its own value because 0 is already the answer for the heading.
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), kNoConferenceChosen);
}

TEST_F(ConferenceListTest, SpaceFlipsTheSelectionAndRedrawsTheLine) {
  auto screens = Screens();
  bool marked_on_screen = false;
  hk_.backend().PushKeys({pf::kKeySpace});
  hk_.backend().OnPoll([&](pf::HeadlessBackend& b) {
    // With the queue empty the space has been handled, so the frame must show the redrawn line. No
    // Esc is queued; running out of keys ends the list.
    if (b.Pending() == 0) {
      for (int row = 1; row <= b.FrameRows(); ++row) {
        if (b.RowText(row).find("\xFB    1     5     5") != std::string::npos) {
          marked_on_screen = true;
        }
      }
    }
  });
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), kNoConferenceChosen);
  EXPECT_TRUE(marked_on_screen);
  EXPECT_EQ(packet_.conferences.at(0).ReaderSelected, 1);
  EXPECT_EQ(packet_.conferences.at(0).DoorSelected, 0);

  // The door-selection list flips DoorSelected; a second space clears it again.
  hk_.backend().OnPoll({});
  // Puts the bar back to the start, so that one Down reaches the second conference. The second
  // call below needs no Down because the place was remembered.
  position_ = {};
  hk_.backend().PushKeys({pf::kKeyDown, pf::kKeySpace, pf::kKeyEsc});
  SelectConference(screens, ConferenceListKind::kDoorSelection);
  EXPECT_EQ(packet_.conferences.at(1).DoorSelected, 1);
  hk_.backend().PushKeys({pf::kKeySpace, pf::kKeyEsc});
  SelectConference(screens, ConferenceListKind::kDoorSelection);
  EXPECT_EQ(packet_.conferences.at(1).DoorSelected, 0);
}

TEST_F(ConferenceListTest, F5ShowsTheConferenceInformation) {
  auto screens = Screens();
  bool shown = false;
  hk_.backend().PushKeys({pf::kKeyDown, pf::kKeyF5});
  hk_.backend().OnPoll([&](pf::HeadlessBackend& b) {
    // Once seen, the result is kept: later polls come after the window has closed and would set it
    // back to false. The first information line is on row 5, so the seventh, the attributes, is on
    // row 11.
    if (b.Pending() == 0 && !shown) {
      shown = b.RowText(5).find("Title         : Second area") != std::string::npos &&
              b.RowText(11).find("Attributes    : LOCAL") != std::string::npos;
    }
  });
  // Esc closes the window, the next Esc the list.
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), kNoConferenceChosen);
  EXPECT_TRUE(shown);
}

TEST_F(ConferenceListTest, F5OnTheHeadingBeeps) {
  auto screens = Screens();
  // The bells are compared with the count before the keys, so earlier ones don't matter.
  const int bells = hk_.backend().Bells();
  hk_.backend().PushKeys({pf::kKeyHome, pf::kKeyF5, pf::kKeyEsc});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), kNoConferenceChosen);
  EXPECT_GT(hk_.backend().Bells(), bells);
}

TEST_F(ConferenceListTest, AListWithNothingToReadShowsTheNotice) {
  config_.Set(config::kSkipConferenceAlreadyRead, true);
  ConferenceRec rec;
  // Everything read: only the heading would remain.
  for (std::int32_t n = 1; n <= packet_.index.MsgCount(); ++n) {
    IndexEntry e;
    packet_.index.Get(n, e);
    e.Status |= stRead;
    packet_.index.Put(n, e);
  }
  // The list goes by the counters and not by the index, so the changed marks have no effect until
  // they are tallied again.
  Tally(packet_.index, packet_.counters);
  auto screens = Screens();
  bool notice = false;
  hk_.backend().OnPoll(
      [&](pf::HeadlessBackend&) { notice = notice || ScreenShows(language_.Fetch(132)); });
  // Enter closes the notice; there is no conference it could choose.
  hk_.backend().PushKeys({pf::kKeyEnter});
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kRead), kNoConferenceChosen);
  EXPECT_TRUE(notice);
}

TEST_F(ConferenceListTest, NoTableNothingShown) {
  packet_.conferences.Free();
  auto screens = Screens();
  EXPECT_EQ(SelectConference(screens, ConferenceListKind::kWrite), kNoConferenceChosen);
  // Without a conference table the call returns before anything is drawn, so it needs no key.
  EXPECT_EQ(hk_.backend().Presents(), 0);
}

TEST_F(ConferenceListTest, TallScreenListIs38High) {
  pf::HeadlessKit tall(pf::kRows50);
  // The mode has to be switched before the list opens, since its height follows from the rows of
  // the screen.
  ASSERT_EQ(tall.kit().SetLineMode(pf::LineMode::kTall), 50);
  // Forty conferences with mail.
  Packet packet;
  ASSERT_EQ(packet.conferences.Create(40), 0);
  ASSERT_EQ(packet.counters.Create(40), 0);
  ASSERT_EQ(packet.index.Create(40), 0);
  for (int i = 0; i < 40; ++i) {
    ConferenceRec rec = Conf(static_cast<std::int16_t>(i), "Area " + std::to_string(i));
    rec.CounterSlot = static_cast<std::int16_t>(i + 2);
    packet.conferences.Put(i, rec);
    packet.counters.SetSlot(i + 2, rec.ConfNumber);
    // One unread message for each conference puts all forty on the reading list, more than its 38
    // lines can hold.
    packet.index.Put(i + 1, IndexEntry{static_cast<std::int16_t>(i), 1, ' ', 0, 0, 0});
  }
  Tally(packet.index, packet.counters);
  // No place is remembered here: the last member is a null pointer, which the list has to accept.
  ConferenceScreens screens{tall.kit(), packet, config_, language_, {}, {}, false, {}, {}, nullptr};
  int rows_seen = 0;
  tall.backend().OnPoll([&](pf::HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) {
      // The count adds up over all polls, so the expected 38 holds for a single polled frame;
      // another key before Esc could count the rows again.
      if (b.RowText(row).find("  Area ") != std::string::npos) ++rows_seen;
    }
  });
  tall.backend().PushKeys({pf::kKeyEsc});
  SelectConference(screens, ConferenceListKind::kRead);
  EXPECT_EQ(rows_seen, 38);  // the heading ("  Area  Msgs ...") and 37 conferences
}

}  // namespace
}  // namespace poread::store
