/*
 * Runs SearchPacket over a QWK packet of five messages and checks which of them end up listed.
 * Hits builds the query, runs the search and reads the answer back from the stListed bit of each
 * index entry, keeping the whole outcome for further checks. Several tests search more than once
 * on the same packet, so they also depend on each search dropping the hits of the one before.
 */
#include "store/search/mail_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/list_fixture.h"
#include "store/messages/raw_messages.h"

namespace poread::store {
namespace {

using testing::ListFixture;

class SearchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Conferences({{1, "General"}, {2, "Cooking"}});
    f.Messages({
        {.conference = 1, .number = 1, .from = "JANE", .text = "A pear tree."},
        {.conference = 2, .number = 2, .from = "BOB", .status = stRead, .text = "Pear pie."},
        {.conference = 1, .number = 3, .marks = mkKilled, .text = "Pear jam."},
        {.conference = 2, .number = 4, .marks = mkTagged, .text = "Nothing here."},
        {.conference = 1, .number = 5, .marks = mkTagged, .text = "pear"},
    });
  }

  // The message numbers listed after a search for `simple` (empty: no simple string).
  std::vector<std::uint16_t> Hits(const SearchSettings& s, const std::string& simple = "pear") {
    std::vector<std::string> lines;
    if (!simple.empty()) lines.push_back(simple);
    const CompiledQuery query(InitialSearchFields(BundleFamily::kQwk), lines, s.case_insensitive);
    outcome = SearchPacket(f.packet(), query, s, {});
    std::vector<std::uint16_t> numbers;
    for (std::int32_t n = 1; n <= f.packet().index.MsgCount(); ++n) {
      if ((f.Entry(n).Status & stListed) != 0) numbers.push_back(f.Entry(n).MsgNumber);
    }
    EXPECT_EQ(outcome.counts.found, static_cast<std::int32_t>(numbers.size()));
    return numbers;
  }

  ListFixture f;
  SearchOutcome outcome;
};

using Numbers = std::vector<std::uint16_t>;

TEST_F(SearchRun, MarksTheHitsAndOnlyThem) {
  EXPECT_EQ(Hits({}), (Numbers{1, 2, 3, 5}));
  EXPECT_EQ(outcome.counts.searched, 5);
  EXPECT_EQ(outcome.words, (std::vector<FoundWord>{{"pear", kMaskAllFields, false}}));
  EXPECT_EQ(Hits({}, "nothing"), (Numbers{4}));
  EXPECT_EQ(Hits({}, ""), Numbers{});
}

TEST_F(SearchRun, Filters) {
  SearchSettings s;
  s.skip_read = true;
  EXPECT_EQ(Hits(s), (Numbers{1, 3, 5}));
  s = {};
  s.read_only = true;
  EXPECT_EQ(Hits(s), (Numbers{2}));
  s = {};
  s.skip_killed = true;
  EXPECT_EQ(Hits(s), (Numbers{1, 2, 5}));
  s = {};
  s.tagged = TaggedOnly::kAndText;
  EXPECT_EQ(Hits(s), (Numbers{5}));
  s = {};
  s.tagged = TaggedOnly::kYes;  // every tagged message, nothing to match
  EXPECT_EQ(Hits(s, ""), (Numbers{4, 5}));
  s = {};
  s.selected_only = true;
  ConferenceRec rec;
  // Records count from 0 here, so record 1 is Cooking, conference 2. It holds messages 2 and 4,
  // and only message 2 has the word.
  f.packet().conferences.Get(1, rec);
  rec.ReaderSelected = 1;
  f.packet().conferences.Put(1, rec);
  EXPECT_EQ(Hits(s), (Numbers{2}));
}

TEST_F(SearchRun, AMessageFileCutShortEndsTheSearchKeepingTheHitsSoFar) {
  const std::filesystem::path file = f.dir() / "MESSAGES.DAT";
  // Messages 1 and 2 stay whole; message 3's text block is cut off.
  std::filesystem::resize_file(file, 128 * 6);
  EXPECT_EQ(Hits({}), (Numbers{1, 2}));
  EXPECT_EQ(outcome.error, kShortReadError);
  EXPECT_EQ(outcome.error_text, "I/O Error 100 Reading Message In Search");
  EXPECT_EQ(outcome.counts.searched, 3);
  std::filesystem::resize_file(file, 128 * 5);
  Hits({});
  EXPECT_EQ(outcome.error_text, "I/O Error 100 Reading Header In Search");
}

// The callback returns false once two messages are searched, which ends the run before message 5
// is reached. Its old stListed bit must go all the same, or the list would show a message that
// this search never looked at.
TEST_F(SearchRun, StoppingLeavesNoStaleHits) {
  IndexEntry listed = f.Entry(5);
  listed.Status |= stListed;  // from an earlier list
  f.packet().index.Put(5, listed);
  const CompiledQuery query(InitialSearchFields(BundleFamily::kQwk), {"pear"}, true);
  outcome = SearchPacket(f.packet(), query, {},
                         [](const SearchCounts& counts) { return counts.searched < 2; });
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.counts.found, 2);
  EXPECT_EQ(f.Entry(5).Status & stListed, 0);
}

}  // namespace
}  // namespace poread::store
