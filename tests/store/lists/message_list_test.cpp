/*
 * Checks how message lists are sorted, marked, built, saved and processed. Sort keys and thread
 * grouping are tried on hand-made entries. The later tests go through a packet fixture: marking
 * sets stListed on index entries, BuildList turns the marked entries of a conference into a sorted
 * MessageList, and ProcessListedMessages hands the marked messages to an action. Marking therefore
 * has to come before building or processing. Expected orders are given as message numbers.
 */
#include "store/lists/message_list.h"

#include <gtest/gtest.h>

#include "platform/data/large_array.h"
#include "store/list_fixture.h"

namespace poread::store {
namespace {

using testing::FixtureMessage;
using testing::ListFixture;

ListEntry Entry(std::int16_t conference, std::uint16_t number, std::string from, std::string to,
                std::string subject, std::string date_key) {
  ListEntry e;
  e.Conference = conference;
  e.MsgNumber = number;
  e.From = std::move(from);
  e.To = std::move(to);
  e.Subject = std::move(subject);
  e.DateKey = std::move(date_key);
  return e;
}

std::vector<std::uint16_t> Numbers(const std::vector<ListEntry>& entries) {
  std::vector<std::uint16_t> numbers;
  for (const ListEntry& e : entries) numbers.push_back(e.MsgNumber);
  return numbers;
}

// A key is six digits of conference number followed by the part the method sorts on: message
// number, thread subject with date, or the first seven characters of recipient, sender or date.
// Methods 5 and 255 give the same key as method 0.
TEST(SortKey, EveryMethod) {
  const ListEntry e = Entry(3, 42, "Anderson A", "Zed Smith", "Re: RE: test", "960111100000");
  // As an unsigned 16-bit value -2 is 65534. The thread key would take 6 + 71 + 12 = 89
  // characters, so the limit leaves eight of the twelve date digits.
  const ListEntry wide = Entry(-2, 7, "x", "y", std::string(71, 'S'), "960111100000");
  struct Case {
    const ListEntry& entry;
    int method;
    std::string key;
  } cases[] = {
      {e, 0, "000003000042"},
      {e, 1, "000003TEST960111100000"},
      {e, 2, "000003Zed Smi"},
      {e, 3, "000003Anderso"},
      {e, 4, "0000039601111"},
      {e, 5, "000003000042"},
      {e, 255, "000003000042"},
      // Conference numbers are taken unsigned; the thread key is cut to 85 characters.
      {wide, 0, "065534000007"},
      {wide, 1, "065534" + std::string(71, 'S') + "96011110"},
  };
  for (const Case& c : cases) EXPECT_EQ(SortKey(c.entry, c.method), c.key) << c.method;
}

// The subject is cut first; then RE: is taken out wherever it stands and leading blanks go. With a
// cut of 6, "Re: a long subject" shrinks to "RE: A " and ends as "A ", its trailing blank kept.
TEST(SortKey, ThreadSubject) {
  struct Case {
    std::string subject;
    std::size_t cut;
    std::string result;
    bool removed;
  } cases[] = {
      {"RE: Test", 85, "TEST", true},
      {"Re: RE: test", 85, "TEST", true},
      {"test", 85, "TEST", false},
      {"  re:   spaced", 85, "SPACED", true},
      {"Where: now", 85, "WHE NOW", true},
      {"Re: a long subject", 6, "A ", true},
      {"", 85, "", false},
  };
  for (const Case& c : cases) {
    // Start from the opposite value, so a call that left the flag unwritten would fail the check
    // below.
    bool removed = !c.removed;
    EXPECT_EQ(ThreadSubject(c.subject, c.cut, &removed), c.result) << c.subject;
    EXPECT_EQ(removed, c.removed) << c.subject;
  }
}

TEST(SortList, EqualKeysKeepIndexOrder) {
  // Only seven characters of the name or date text count.
  std::vector<ListEntry> authors = {Entry(1, 1, "Anderson B", "", "", ""),
                                    Entry(1, 2, "Anderson A", "", "", ""),
                                    Entry(1, 3, "Adams", "", "", "")};
  // Both Andersons have the key 000001Anderso, so 1 stays in front of 2; Adams sorts before them.
  SortList(authors, 3, "");
  EXPECT_EQ(Numbers(authors), (std::vector<std::uint16_t>{3, 1, 2}));

  // Hours 19 and 10 of one day compare by their first digit only.
  std::vector<ListEntry> dates = {Entry(1, 1, "", "", "", "960111190000"),
                                  Entry(1, 2, "", "", "", "960111100000"),
                                  Entry(1, 3, "", "", "", "960110230000")};
  SortList(dates, 4, "");
  EXPECT_EQ(Numbers(dates), (std::vector<std::uint16_t>{3, 1, 2}));

  std::vector<ListEntry> numbers = {Entry(2, 1, "", "", "", ""), Entry(1, 9, "", "", "", ""),
                                    Entry(1, 3, "", "", "", "")};
  SortList(numbers, 0, "");
  EXPECT_EQ(Numbers(numbers), (std::vector<std::uint16_t>{3, 9, 1}));
}

TEST(SortList, ThreadMovesTheOriginalInFrontOfItsFirstReply) {
  // The reply was written before the message it answers came in, so the key puts it first.
  std::vector<ListEntry> entries = {
      Entry(1, 1, "", "", "Hello", "960111120000"),
      Entry(1, 2, "", "", "Zebra", "960101000000"),
      Entry(1, 3, "", "", "Re: Hello", "960111110000"),
      Entry(1, 4, "", "", "RE: hello", "960111130000"),
  };
  // By key the order is 3, 1, 4, 2. The thread pass then moves 1, which has no RE:, in front of 3.
  // Zebra stays last despite the oldest date, because the subject precedes the date in the key.
  SortList(entries, 1, "");
  EXPECT_EQ(Numbers(entries), (std::vector<std::uint16_t>{1, 3, 4, 2}));
}

// With message identifiers, answers follow what they answer whatever their subjects.
TEST(SortList, ThreadFollowsMessageIdentifiers) {
  auto with = [](ListEntry e, std::string id, std::string reply) {
    e.MessageId = std::move(id);
    e.ReplyId = std::move(reply);
    return e;
  };
  std::vector<ListEntry> entries = {
      with(Entry(1, 1, "", "", "Zoo trip", "260111100000"), "<1>", ""),
      with(Entry(1, 2, "", "", "Re: Zoo trip", "260111110000"), "<2>", "<1>"),
      with(Entry(1, 3, "", "", "Apples", "260111090000"), "<3>", ""),
      with(Entry(1, 4, "", "", "Changed the subject", "260111120000"), "<4>", "<2>"),
      with(Entry(1, 5, "", "", "Re: Zoo trip", "260111105000"), "<5>", "<1>"),
      with(Entry(1, 6, "", "", "Re: Apples", "260111130000"), "<6>", "<missing>"),
      // A circle of answers is cut, and nothing is lost.
      with(Entry(1, 7, "", "", "Loop", "260111140000"), "<7>", "<8>"),
      with(Entry(1, 8, "", "", "Loop", "260111150000"), "<8>", "<7>"),
  };
  // Message 1 has two answers, 5 at 10:50 and 2 at 11:00, so 5 comes first; 4 answers 2 and
  // follows it despite its own subject. Messages 7 and 8 name each other; the expected order keeps
  // 7 under 8 and drops the link from 8 to 7.
  SortList(entries, 1, "");
  // Threads by their first message's key (Apples, Loop, Zoo trip); answers by date, depth
  // first; an answer to a message not in the list stands by its own subject.
  EXPECT_EQ(Numbers(entries), (std::vector<std::uint16_t>{3, 6, 8, 7, 1, 5, 2, 4}));

  // Identifiers without a link between listed messages leave the subject threads.
  std::vector<ListEntry> unlinked = {
      with(Entry(1, 1, "", "", "Hello", "960111120000"), "<1>", ""),
      with(Entry(1, 2, "", "", "Re: Hello", "960111110000"), "<2>", "<elsewhere>")};
  // Entry 2 has the earlier date and would sort first by key; the subject pass puts entry 1, the
  // original, in front.
  SortList(unlinked, 1, "");
  EXPECT_EQ(Numbers(unlinked), (std::vector<std::uint16_t>{1, 2}));
}

// ThreadPass works in place, so both runs start from a copy. Without strip text the [list] tag
// keeps the two subjects apart and nothing moves. With the tag stripped they match, so the
// original, 2, goes in front of the reply, 1.
TEST(ThreadPass, StripTextDecidesWhetherSubjectsMatch) {
  const std::vector<ListEntry> sorted = {Entry(1, 1, "", "", "Re: [list] Topic", ""),
                                         Entry(1, 2, "", "", "Topic", "")};
  std::vector<ListEntry> plain = sorted;
  ThreadPass(plain, "");
  EXPECT_EQ(Numbers(plain), (std::vector<std::uint16_t>{1, 2}));
  std::vector<ListEntry> stripped = sorted;
  ThreadPass(stripped, "[list] [other]");
  EXPECT_EQ(Numbers(stripped), (std::vector<std::uint16_t>{2, 1}));
}

// Pins the byte layout of a list entry, since saved lists hold entries in this form. Texts have a
// length byte in front and a fixed width; numbers are stored low byte first.
TEST(ListEntryBytes, LayoutAndRoundTrip) {
  ListEntry e = Entry(-3, 0xFFFE, "From Me", "To You", "Subject", "960111100000");
  e.ReplyKey = "65534.-3";
  e.DateWritten = 0x202B5000;
  e.BundlePos = 0x01020304;
  e.ListFlags = stRead | stListed;
  // Above 32767, so the round trip needs the two bytes read back unsigned. 40000 is 0x9C40, stored
  // as 0x40 and 0x9C.
  e.IndexNo = 40000;
  const auto bytes = EncodeListEntry(e);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 9), "65534.-3");
  EXPECT_EQ(bytes[13], 0xFD);
  EXPECT_EQ(bytes[14], 0xFF);
  EXPECT_EQ(bytes[15], 0xFE);
  EXPECT_EQ(bytes[17], 7);
  EXPECT_EQ(bytes[53], 6);
  EXPECT_EQ(bytes[89], 7);
  EXPECT_EQ(bytes[161], 0x00);
  EXPECT_EQ(bytes[164], 0x20);
  EXPECT_EQ(bytes[165], 12);
  EXPECT_EQ(bytes[178], 0x04);
  EXPECT_EQ(bytes[182], stRead | stListed);
  EXPECT_EQ(bytes[183], 40000 & 0xFF);
  EXPECT_EQ(bytes[184], 40000 >> 8);
  EXPECT_EQ(bytes[30], 0);  // unused text bytes are zero
  EXPECT_EQ(DecodeListEntry(bytes), e);
}

// The three filter flags leave out read messages, killed messages, and messages of conferences
// that are in the table but not selected. Message 6 belongs to conference 1 and is also of kind D,
// so both kinds of marking can list it.
TEST(Marking, SkipRules) {
  ListFixture f;
  f.Conferences({{1, "General"}, {2, "Unselected"}});
  ConferenceRec rec;
  f.packet().conferences.Get(0, rec);
  rec.ReaderSelected = 1;
  f.packet().conferences.Put(0, rec);
  f.Messages({
      {.conference = 1, .number = 1},
      {.conference = 1, .number = 2, .status = stRead},
      {.conference = 1, .number = 3, .marks = mkKilled},
      {.conference = 2, .number = 4, .kind = 'D'},
      {.conference = 9, .number = 5, .kind = 'K', .status = stRead},
      {.conference = 1, .number = 6, .kind = 'D', .marks = mkKilled},
  });
  struct Case {
    ListFilter filter;
    std::vector<std::uint16_t> conference1, direct, keyword, both;
  } cases[] = {
      {{false, false, false}, {1, 2, 3, 6}, {4, 6}, {5}, {4, 5, 6}},
      {{true, false, false}, {1, 3, 6}, {4, 6}, {}, {4, 6}},
      {{false, true, false}, {1, 2}, {4}, {5}, {4, 5}},
      // Conference 2 is in the table unselected; 9 is not in the table at all.
      {{false, false, true}, {1, 2, 3, 6}, {6}, {5}, {5, 6}},
  };
  auto listed = [&f] {
    std::vector<std::uint16_t> numbers;
    for (std::int32_t n = 1; n <= f.packet().index.MsgCount(); ++n) {
      if (f.Entry(n).Status & stListed) numbers.push_back(f.Entry(n).MsgNumber);
    }
    return numbers;
  };
  auto& index = f.packet().index;
  const auto& table = f.packet().conferences;
  // No marks are cleared between the calls, so the expected lists also show that a marking pass
  // replaces the previous one: after {1, 2, 3, 6}, marking kind D leaves {4, 6}.
  for (const Case& c : cases) {
    EXPECT_EQ(MarkConference(index, table, 1, c.filter),
              static_cast<std::int32_t>(c.conference1.size()));
    EXPECT_EQ(listed(), c.conference1);
    MarkByKind(index, table, true, false, c.filter);
    EXPECT_EQ(listed(), c.direct);
    MarkByKind(index, table, false, true, c.filter);
    EXPECT_EQ(listed(), c.keyword);
    MarkByKind(index, table, true, true, c.filter);
    EXPECT_EQ(listed(), c.both);
    EXPECT_EQ(CountListed(index), static_cast<std::int32_t>(c.both.size()));
  }
  // Marks and other status bits are left alone.
  EXPECT_EQ(f.Entry(2).Status & stRead, stRead);
  EXPECT_EQ(f.Entry(3).Marks, mkKilled);
  // Listed filter helper agrees with the table of conference 2.
  EXPECT_FALSE(PassesFilter(f.Entry(4), {false, false, true}, table));
}

// Gives each test a fresh packet and an empty list. Conference 1 owns index entries 1, 3 and 4,
// with a message of conference 2 between them, so list places and index numbers differ: place 2 is
// index entry 3.
class BuiltList : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Conferences({{1, "General"}, {2, "Other"}});
    f.Messages({
        {.conference = 1,
         .number = 10,
         .from = "Carol",
         .subject = "Re: Plans",
         .date = "03-02-96"},
        {.conference = 2, .number = 11, .from = "Zed"},
        {.conference = 1,
         .number = 12,
         .from = "Alice",
         .subject = "Plans",
         .date = "03-04-96",
         .status = stReplied},
        {.conference = 1, .number = 13, .from = "Bob", .subject = "Lunch", .date = "03-01-96"},
    });
  }
  // Marks conference 1 with a default filter and then builds, because BuildList takes its entries
  // from the marks.
  std::int32_t Build(int method) {
    MarkConference(f.packet().index, f.packet().conferences, 1, {});
    return BuildList(f.env(), 1, method, list);
  }
  ListFixture f;
  MessageList list;
};

TEST_F(BuiltList, FromHeadersSortedByEachMethod) {
  ASSERT_EQ(Build(0), 3);
  EXPECT_EQ(Numbers(list.entries), (std::vector<std::uint16_t>{10, 12, 13}));
  const ListEntry& first = list.At(1);
  EXPECT_EQ(first.ReplyKey, "10.1");
  EXPECT_EQ(first.From, "Carol");
  EXPECT_EQ(first.To, "ALL");
  EXPECT_EQ(first.Subject, "Re: Plans");
  EXPECT_EQ(first.DateKey, "960302100000");
  EXPECT_EQ(first.IndexNo, 1);
  EXPECT_EQ(first.BundlePos, 1);
  EXPECT_EQ(list.At(2).ListFlags & stReplied, stReplied);
  // Places count from 1, so 0 can mean that the number is not in the list.
  EXPECT_EQ(list.FindNumber(13), 3);
  EXPECT_EQ(list.FindNumber(11), 0);

  EXPECT_EQ(Build(3), 3);
  EXPECT_EQ(Numbers(list.entries), (std::vector<std::uint16_t>{12, 13, 10}));
  EXPECT_EQ(Build(4), 3);
  EXPECT_EQ(Numbers(list.entries), (std::vector<std::uint16_t>{13, 10, 12}));
  // Lunch sorts before Plans. Of the two Plans messages the reply, 10, has the earlier date, yet
  // the original, 12, is moved in front of it.
  EXPECT_EQ(Build(1), 3);
  EXPECT_EQ(Numbers(list.entries), (std::vector<std::uint16_t>{13, 12, 10}));
}

TEST_F(BuiltList, NothingListedGivesNoList) {
  MarkConference(f.packet().index, f.packet().conferences, 7, {});
  EXPECT_EQ(BuildList(f.env(), 7, 0, list), 0);
  EXPECT_EQ(list.ListCount(), 0);
}

// Index entry 3 is message 12 of conference 1. One header that cannot be read gives up the whole
// build, so messages 10 and 13 are not listed either.
TEST_F(BuiltList, UnreadableHeaderEndsWithNoList) {
  IndexEntry e = f.Entry(3);
  e.BundlePos = 500;  // beyond the end of messages.dat
  f.packet().index.Put(3, e);
  std::vector<std::string> rows;
  f.backend().OnPoll([&rows](platform::HeadlessBackend& b) {
    for (int r = 1; r <= 25; ++r) rows.push_back(b.RowText(r));
  });
  EXPECT_EQ(Build(0), 0);
  EXPECT_EQ(list.ListCount(), 0);
  bool shown = false;
  for (const std::string& row : rows)
    shown |= row.find("GM: ERROR SEEKING NUM.AREA = 12.1") != std::string::npos;
  EXPECT_TRUE(shown);
}

// A saved list is reused if its length and the entries it names agree with the marks in the index.
// Building with method 3 tells reuse from a fresh list, because the file holds the order 10, 12,
// 13 and sorting by author gives 12, 13, 10.
TEST_F(BuiltList, MhiFileRoundTripAndMismatch) {
  ASSERT_EQ(Build(0), 3);
  ASSERT_EQ(SaveListFile(list, f.dir(), 1), platform::kArrayOk);
  const auto bytes = test::ReadBytes(f.dir() / "1.mhi");
  ASSERT_EQ(bytes.size(), 21u + 3 * kListEntrySize);
  // Little-endian words: 3 entries in the page, element size 185 and page size 0x022B, which is
  // 555 = 3 x 185. With the signature and its length byte the header takes 14 + 7 = 21 bytes.
  const std::vector<std::uint8_t> header = {3,    0, 1, 0, 1,   0,   1,   0,   185, 0,  0x2B,
                                            0x02, 1, 0, 6, 'R', 'A', 'R', 'R', 'A', 'Y'};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 21), header);
  for (std::int32_t p = 1; p <= 3; ++p) {
    const auto element = EncodeListEntry(list.At(p));
    EXPECT_TRUE(
        std::equal(element.begin(), element.end(), bytes.begin() + 21 + (p - 1) * kListEntrySize))
        << p;
  }
  EXPECT_EQ(ListFileBytes(list), bytes);

  // With both settings on, the saved list is used as it is (no sorting) and its flags
  // follow the index.
  f.config().Set(config::kKeepAreaLists, 1);
  f.config().Set(config::kAreaListTracking, 1);
  std::vector<std::uint8_t> edited = bytes;
  // Skips the header, the first entry and the subject's length byte at 89. The changed letter
  // shows later that the text came from the file.
  edited[21 + kListEntrySize + 89 + 1] = 'X';  // the second entry's subject
  test::WriteBytes(f.dir() / "1.mhi", edited);
  // Index entry 4 is message 13, at place 3 of the list. It becomes read after the file was
  // written, so the flag has to come from the index.
  IndexEntry e = f.Entry(4);
  e.Status |= stRead;
  f.packet().index.Put(4, e);
  const int bells = f.backend().Bells();
  ASSERT_EQ(Build(3), 3);
  f.kit().Refresh();
  EXPECT_EQ(f.backend().Bells(), bells + 1);
  EXPECT_EQ(Numbers(list.entries), (std::vector<std::uint16_t>{10, 12, 13}));
  EXPECT_EQ(list.At(2).Subject, "Xlans");
  EXPECT_EQ(list.At(3).ListFlags & stRead, stRead);

  // A list of another length, or naming other messages, is built afresh.
  struct Mismatch {
    std::size_t at;
    std::uint8_t value;
  } mismatches[] = {
      {0, 2},                              // two entries where three are listed
      {21 + 183, 2},                       // first entry names index entry 2 (conference 2)
      {21 + kListEntrySize + 183, 4},      // second entry names the same entry as the third
      {21 + 2 * kListEntrySize + 183, 9},  // beyond the index
      {17, 'V'},                           // not "RARRAY"
  };
  for (const Mismatch& m : mismatches) {
    std::vector<std::uint8_t> bad = edited;
    bad[m.at] = m.value;
    test::WriteBytes(f.dir() / "1.mhi", bad);
    ASSERT_EQ(Build(3), 3) << m.at;
    EXPECT_EQ(Numbers(list.entries), (std::vector<std::uint16_t>{12, 13, 10})) << m.at;
  }
  MessageList untouched;
  // The file holds three entries and two are asked for, so it is turned down and the target stays
  // empty.
  EXPECT_EQ(ListFromBytes(edited, f.packet().index, 2, untouched), SavedListResult::kMismatch);
  EXPECT_EQ(untouched.ListCount(), 0);
  EXPECT_EQ(LoadListFile(f.dir(), 5, f.packet().index, 3, untouched), SavedListResult::kNoFile);

  // One setting alone does not use the file.
  test::WriteBytes(f.dir() / "1.mhi", edited);
  f.config().Set(config::kAreaListTracking, 0);
  ASSERT_EQ(Build(3), 3);
  EXPECT_EQ(list.At(1).Subject, "Plans");
}

// The index number has two bytes in the file, so 65535 is the largest it can hold. Saving refuses
// 70000 instead of cutting it.
TEST_F(BuiltList, ListNamingAnEntryBeyondSixteenBitsIsNotSaved) {
  ASSERT_EQ(Build(0), 3);
  list.At(2).IndexNo = 70000;
  EXPECT_EQ(SaveListFile(list, f.dir(), 1), platform::kArrayBadDimensions);
  EXPECT_FALSE(std::filesystem::exists(f.dir() / "1.mhi"));
}

// Messages come in the order of the configured sort method, here by author. The result counts the
// messages handed over, including the one at which the action returns false, so an immediate stop
// gives 1.
TEST_F(BuiltList, ProcessListedMessagesInListOrder) {
  MarkConference(f.packet().index, f.packet().conferences, 1, {});
  f.config().Set(config::kSortMethod, config::SortMethod::kAuthor);
  std::vector<std::pair<std::uint16_t, std::string>> seen;
  DecodeOptions options;
  options.family = BundleFamily::kQwk;
  const std::int32_t handed =
      ProcessListedMessages(f.env(), 1, options, [&seen](const ListedMessage& m) {
        seen.emplace_back(m.msg_number, m.message->header.From + ":" + m.message->lines.at(0).text);
        return true;
      });
  EXPECT_EQ(handed, 3);
  const std::vector<std::pair<std::uint16_t, std::string>> expected = {
      {12, "Alice:Hello there."}, {13, "Bob:Hello there."}, {10, "Carol:Hello there."}};
  EXPECT_EQ(seen, expected);
  // The action can stop the run.
  EXPECT_EQ(ProcessListedMessages(f.env(), 1, options, [](const ListedMessage&) { return false; }),
            1);
}

}  // namespace
}  // namespace poread::store
