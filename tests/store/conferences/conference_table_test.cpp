/*
 * Exercises the conference table, the counters kept beside it and the tally that fills those
 * counters from the message index. A table record points to its counter through CounterSlot, and
 * TableOf numbers these from 2 because elements 0 and 1 belong to the pseudo-conferences -2 and
 * -1. The counters must be created and given their conference numbers with SetSlot before totals
 * can be stored under a number. Rows and elements count from 0, while messages in the index count
 * from 1.
 */
#include "store/conferences/conference_table.h"

#include <gtest/gtest.h>

#include "platform/data/large_array.h"

namespace poread::store {
namespace {

ConferenceRec Conf(std::int16_t number, std::string title, std::string echo_tag = "",
                   std::uint8_t door_selected = 0) {
  ConferenceRec rec;
  rec.ConfNumber = number;
  rec.Title = std::move(title);
  rec.EchoTag = std::move(echo_tag);
  rec.DoorSelected = door_selected;
  return rec;
}

// Stores the records in the given order, so row i gets counter slot i + 2. The creation is checked
// with EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
ConferenceTable TableOf(const std::vector<ConferenceRec>& recs) {
  ConferenceTable table;
  EXPECT_EQ(table.Create(static_cast<std::int32_t>(recs.size())), 0);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    ConferenceRec rec = recs[i];
    rec.CounterSlot = static_cast<std::int16_t>(i + 2);
    table.Put(static_cast<std::int32_t>(i), rec);
  }
  return table;
}

TEST(ConferenceTable, FindIsByNumberAndFailsWithoutATable) {
  ConferenceTable none;
  EXPECT_FALSE(none.Find(0).has_value());

  const ConferenceTable table = TableOf({Conf(5, "Five"), Conf(0, "Main"), Conf(300, "Wide")});
  // The result is a row and not a conference number: 5 was stored first, so it is found at row 0.
  // The optional keeps row 0 apart from "not found".
  EXPECT_EQ(table.Find(5), 0);
  EXPECT_EQ(table.Find(0), 1);
  EXPECT_EQ(table.Find(300), 2);
  EXPECT_FALSE(table.Find(7).has_value());
  EXPECT_FALSE(table.Find(-1).has_value());  // the pseudo-conferences are not in the table
}

TEST(ConferenceTable, PutCutsTextsToTheirCapacities) {
  ConferenceTable table;
  ASSERT_EQ(table.Create(1), 0);
  ConferenceRec rec = Conf(1, std::string(100, 'T'), std::string(60, 'E'));
  rec.Moderator = std::string(40, 'M');
  table.Put(0, rec);
  EXPECT_EQ(table.at(0).Title.size(), 80u);
  EXPECT_EQ(table.at(0).EchoTag.size(), 50u);
  EXPECT_EQ(table.at(0).Moderator.size(), 35u);
  // The table has one row, numbered 0, so row 1 is already past the end. Put and Get report a bad
  // row through their return code.
  EXPECT_EQ(table.Put(1, rec), platform::kArrayRowOutOfRange);
  ConferenceRec out;
  EXPECT_EQ(table.Get(-1, out), platform::kArrayRowOutOfRange);
}

TEST(ConferenceTable, CreateRefusesCountsNoPacketCanHave) {
  ConferenceTable table;
  EXPECT_EQ(table.Create(kMaxConferences + 1), platform::kArrayBadDimensions);
  EXPECT_FALSE(table.exists());
  EXPECT_EQ(table.Create(-1), platform::kArrayBadDimensions);
}

// An echo tag wins over the title; without one the title counts from its opening parenthesis, or
// from its start if it has none. The result is cut to 20 characters, so conference 4 gives
// "(parenthesis never c" and conference 3 keeps the space at its end. A number not in the table,
// such as 9, gives "Mail Forum" and an empty short name.
TEST(ConferenceTable, ShortName) {
  const ConferenceTable table = TableOf({
      Conf(1, "General chat (GENERAL)"),
      Conf(2, "General chat (GENERAL)", "GEN"),
      Conf(3, "A title much longer than twenty characters"),
      Conf(4, "Open (parenthesis never closed here at all"),
      Conf(5, "x", std::string(30, 'Z')),
  });
  struct Case {
    std::int32_t number;
    std::string long_name, short_name;
  } cases[] = {
      {1, "General chat (GENERAL)", "(GENERAL)"},
      {2, "General chat (GENERAL)", "GEN"},
      {3, "A title much longer than twenty characters", "A title much longer "},
      {4, "Open (parenthesis never closed here at all", "(parenthesis never c"},
      {5, "x", std::string(20, 'Z')},
      {9, "Mail Forum", ""},
  };
  for (const Case& c : cases) {
    const ConferenceNames names = ShortName(table, c.number);
    EXPECT_EQ(names.long_name, c.long_name) << c.number;
    EXPECT_EQ(names.short_name, c.short_name) << c.number;
  }
}

TEST(ConferenceTable, SortPutsDoorSelectedFirstThenNumbers) {
  ConferenceTable table = TableOf({Conf(10, "Ten"), Conf(2, "Two", "", 1), Conf(100, "Hundred"),
                                   Conf(20, "Twenty"), Conf(7, "Seven", "", 1)});
  // Numbers are compared as values, not as text: 100 comes after 20. The two conferences with
  // DoorSelected set, 2 and 7, come first and are in number order themselves.
  table.Sort();
  std::vector<int> order;
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) order.push_back(table.at(i).ConfNumber);
  EXPECT_EQ(order, (std::vector<int>{2, 7, 10, 20, 100}));
  // Each record keeps its counter element.
  EXPECT_EQ(table.at(0).CounterSlot, 3);
  // Hundred was stored at row 2 and so got slot 4, which it still has as the last row. Sorting
  // therefore needs no change to the counters.
  EXPECT_EQ(table.at(4).CounterSlot, 4);
}

TEST(ConferenceTable, PacketAttrOfAnAbsentConferenceIsZero) {
  ConferenceRec net = Conf(3, "Netmail");
  net.PacketAttr = 5;
  const ConferenceTable table = TableOf({net});
  EXPECT_EQ(table.PacketAttrOf(3), 5);
  // Zero is also a valid attribute value, so a caller that must know whether the conference exists
  // has to use Find.
  EXPECT_EQ(table.PacketAttrOf(4), 0);
}

TEST(ConfCounters, PseudoConferencesAndSlots) {
  ConfCounters counters;
  ASSERT_EQ(counters.Create(2), 0);
  // Two conferences plus the two pseudo-conferences make four elements, so the valid slots are 0
  // to 3 and slot 4 below is refused.
  EXPECT_EQ(counters.size(), 4);
  EXPECT_EQ(counters.Element(0), (ConfCounter{-2, 0, 0}));
  EXPECT_EQ(counters.Element(1), (ConfCounter{-1, 0, 0}));
  counters.SetSlot(2, 10);
  counters.SetSlot(3, 20);
  EXPECT_EQ(counters.SetSlot(4, 30), platform::kArrayRowOutOfRange);
  EXPECT_EQ(counters.FindElement(20), 3);
  EXPECT_EQ(counters.FindElement(30), kNoCounterElement);
  counters.Set(10, {5, 2});
  counters.Add(10, 1, 1);
  counters.Add(30, 1, 1);  // no element: nothing happens
  EXPECT_EQ(counters.Get(10), (ConfTotals{6, 3}));
  EXPECT_EQ(counters.Get(30), (ConfTotals{0, 0}));
  counters.ZeroAll();
  // Zeroing clears the totals but keeps the conference number, so the slots need not be set again.
  EXPECT_EQ(counters.Element(2), (ConfCounter{10, 0, 0}));
}

TEST(Tally, CountsPerConferenceAndPersonalMail) {
  ConfCounters counters;
  ASSERT_EQ(counters.Create(2), 0);
  counters.SetSlot(2, 1);
  counters.SetSlot(3, 2);
  counters.Set(1, {99, 99});  // stale counts are rebuilt

  MessageIndex index;
  ASSERT_EQ(index.Create(6), 0);
  // The fields are conference, message number, mail kind, status, marks and bundle position. The
  // mix covers read and unread mail, a killed message and a conference that has no counter.
  const IndexEntry entries[] = {
      {1, 10, 'D', stRead | stListed, 0, 100},
      {1, 11, ' ', 0, 0, 200},
      {2, 12, 'K', stListed, 0, 300},
      {2, 13, ' ', stRead, mkKilled, 400},
      {9, 14, 'D', stRead, 0, 500},  // conference outside the table
      {1, 15, ' ', stRead, 0, 600},
  };
  for (int n = 1; n <= 6; ++n) index.Put(n, entries[n - 1]);

  const TallyResult result = Tally(index, counters);
  EXPECT_TRUE(result.any_read);
  // Messages 10, 11 and 15 make three, of which 10 and 15 are read; the stale 99s do not add to
  // this. In conference 2 the killed message 13 still counts, as the one read out of two.
  EXPECT_EQ(counters.Get(1), (ConfTotals{3, 2}));
  EXPECT_EQ(counters.Get(2), (ConfTotals{2, 1}));
  EXPECT_EQ(counters.Get(-1), (ConfTotals{3, 2}));  // 'D', 'K' and the stray 'D'
  EXPECT_EQ(counters.Get(-2), (ConfTotals{0, 0}));
  // The tally writes back to the index: it clears stListed in each entry and leaves the marks and
  // the bundle position alone.
  for (int n = 1; n <= 6; ++n) {
    IndexEntry e;
    index.Get(n, e);
    EXPECT_EQ(e.Status & stListed, 0) << n;
    EXPECT_EQ(e.BundlePos, entries[n - 1].BundlePos);
    EXPECT_EQ(e.Marks, entries[n - 1].Marks);
  }

  // Read are messages 10, 13, 14 and 15. Personal here means kind 'D' alone, messages 10 and 14,
  // whereas the tally's conference -1 also took in the 'K' message and came to three.
  const IndexStatistics stats = CountStatistics(index);
  EXPECT_EQ(stats.total, 6);
  EXPECT_EQ(stats.read, 4);
  EXPECT_EQ(stats.personal, 2);
  EXPECT_EQ(stats.personal_read, 2);
}

TEST(Tally, UnreadPacketIsNotReadBefore) {
  ConfCounters counters;
  ASSERT_EQ(counters.Create(0), 0);
  MessageIndex index;
  // The entries are left as Create made them, with no read flag, and there are no real
  // conferences; the tally has to cope with both.
  ASSERT_EQ(index.Create(2), 0);
  EXPECT_FALSE(Tally(index, counters).any_read);
}

}  // namespace
}  // namespace poread::store
