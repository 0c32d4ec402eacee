/*
 * Checks how a search query matches one raw message, and how TextFinder locates a word in a run of
 * bytes. QwkRaw and OppRaw lay out a Msg in the form of each bundle family, and the case table
 * sends those bytes through CompiledQuery::Matches. Further tests look at the list of found words
 * and at the splitting of alternatives at '^'. The two case flags run opposite ways: true as the
 * last argument of CompiledQuery ignores case, while true as the second argument of TextFinder
 * demands the exact spelling.
 */
#include "store/search/search_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/messages/message_header.h"

namespace poread::store {
namespace {

struct Msg {
  std::string from = "JANE DOE";
  std::string to = "ALL";
  std::string subject = "Gardening";
  std::string date = "12-01-26";  // QWK mm-dd-yy; the OPP date text is built from it
  std::string text = "I planted a pear tree.";
};

// The raw QWK message: header block and text blocks, line ends as 0xE3.
std::vector<std::uint8_t> QwkRaw(const Msg& m) {
  std::vector<std::uint8_t> b(128, ' ');
  // Copies at most width characters, so a long value is cut and cannot run into the next field; a
  // short one leaves the blanks of the header block after it.
  auto put = [&b](std::size_t at, std::size_t width, const std::string& s) {
    for (std::size_t i = 0; i < width && i < s.size(); ++i)
      b[at + i] = static_cast<std::uint8_t>(s[i]);
  };
  std::string text = m.text;
  for (char& c : text) {
    if (c == '\n') c = static_cast<char>(0xE3);
  }
  // Rounds up to whole blocks: the default text of 22 characters gives (22 + 127) / 128 = 1. The
  // count written at offset 116 adds the header block, which makes 2 here and 1 for an empty text.
  const std::size_t blocks = (text.size() + 127) / 128;
  put(1, 7, "1");
  put(8, 8, m.date);
  // The time follows the eight characters of the date with no gap, which is why a search for
  // "2610:00" can succeed.
  put(16, 5, "10:00");
  put(21, 25, m.to);
  put(46, 25, m.from);
  put(71, 25, m.subject);
  put(116, 6, std::to_string(blocks + 1));
  text.resize(blocks * 128, ' ');
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// The OPP message proper: the stored header and the text.
std::vector<std::uint8_t> OppRaw(const Msg& m) {
  MsgHeader h;
  h.From = m.from;
  h.To = m.to;
  h.Subject = m.subject;
  h.DateText = "01 Dec 26  10:00:00";
  const auto header = EncodeStoredHeader(h);
  std::vector<std::uint8_t> b(header.begin(), header.end());
  b.insert(b.end(), m.text.begin(), m.text.end());
  return b;
}

// The table fills the members by position, and matches has no default and comes last, so each row
// spells out all the members. A row whose msg is {} searches the default Msg, from JANE DOE to ALL
// with the pear tree in its text.
struct Case {
  const char* name;
  BundleFamily family;
  Msg msg;
  std::string simple;
  std::array<std::string, 5> values;  // FROM, TO, SUBJECT, DATE, TEXT
  std::array<Connector, 5> connectors{Connector::kOr, Connector::kOr, Connector::kOr,
                                      Connector::kOr, Connector::kOr};
  bool case_insensitive = true;
  bool matches;
};

constexpr BundleFamily kQwk = BundleFamily::kQwk;
constexpr BundleFamily kOpp = BundleFamily::kOpp;
constexpr Connector kAnd = Connector::kAnd;
constexpr Connector kOr = Connector::kOr;

// Some rows turn on the raw layout. In QWK a line end is the byte 0xE3, which stands between
// "pear" and "tree" and so defeats a search for "pear tree". The TO region stops before offset 46,
// where the sender starts, so a sender named PEAR is not seen there. For the connectors, take
// jane, an empty field and cooking with AND on the first: the OR of the empty field is passed
// over, the query reads jane AND cooking, and it fails because the subject is Gardening.
const Case kCases[] = {
    // The simple string, anywhere in the raw message.
    {"simple word in the text", kQwk, {}, "pear", {}, {}, true, true},
    {"simple word absent", kQwk, {}, "apple", {}, {}, true, false},
    {"either alternative", kQwk, {}, "apple^pear", {}, {}, true, true},
    {"empty alternatives find nothing", kQwk, {}, "^^", {}, {}, true, false},
    {"simple string finds header fields too", kQwk, {}, "jane", {}, {}, true, true},
    // Case.
    {"case folded", kQwk, {}, "PEAR", {}, {}, true, true},
    {"case kept", kQwk, {}, "PEAR", {}, {}, false, false},
    {"case kept, exact text", kQwk, {}, "pear", {}, {}, false, true},
    {"code page 437 letters fold",
     kQwk,
     {.text = "caf\x82 au lait"},
     "CAF\x90",
     {},
     {},
     true,
     true},
    // Whole words: a search text is a substring, blanks around it make it a word.
    {"part of a word", kQwk, {.text = "a spear"}, "pear", {}, {}, true, true},
    {"blanks ask for the whole word", kQwk, {.text = "a spear"}, " pear ", {}, {}, true, false},
    {"the whole word found", kQwk, {.text = "a pear here"}, " pear ", {}, {}, true, true},
    {"no word across a line end", kQwk, {.text = "a pear\ntree"}, "pear tree", {}, {}, true, false},
    // Special characters are literal.
    {"special characters",
     kQwk,
     {.text = "cost: $5.00 [*?] (a|b) \\n"},
     "[*?] (a|b) \\",
     {},
     {},
     true,
     true},
    {"regular expressions are not", kQwk, {.text = "pear"}, "p.ar", {}, {}, true, false},
    // Fields and their regions.
    {"from field", kQwk, {}, "", {"jane", "", "", "", ""}, {}, true, true},
    {"from field does not see the text",
     kQwk,
     {.text = "jane wrote"},
     "",
     {"", "", "", "", ""},
     {},
     true,
     false},
    {"to region stops before from",
     kQwk,
     {.from = "PEAR"},
     "",
     {"", "pear", "", "", ""},
     {},
     true,
     false},
    {"text field", kQwk, {}, "", {"", "", "", "", "pear"}, {}, true, true},
    {"text field does not see the subject",
     kQwk,
     {},
     "",
     {"", "", "", "", "garden"},
     {},
     true,
     false},
    {"opp from field", kOpp, {}, "", {"jane", "", "", "", ""}, {}, true, true},
    {"opp subject region", kOpp, {}, "", {"", "", "garden", "", ""}, {}, true, true},
    {"opp text field", kOpp, {}, "", {"", "", "", "", "pear"}, {}, true, true},
    // Connectors: left to right; an empty field hands its predecessor's connector on.
    {"or: one of two",
     kQwk,
     {},
     "",
     {"jane", "", "cooking", "", ""},
     {kOr, kOr, kOr, kOr, kOr},
     true,
     true},
    {"and: both",
     kQwk,
     {},
     "",
     {"jane", "", "garden", "", ""},
     {kAnd, kOr, kOr, kOr, kOr},
     true,
     true},
    {"and across an empty field",
     kQwk,
     {},
     "",
     {"jane", "", "cooking", "", ""},
     {kAnd, kOr, kOr, kOr, kOr},
     true,
     false},
    {"empty first field with and",
     kQwk,
     {},
     "",
     {"", "all", "garden", "", ""},
     {kAnd, kOr, kOr, kOr, kOr},
     true,
     true},
    {"alternatives in a field", kQwk, {}, "", {"john^jane", "", "", "", ""}, {}, true, true},
    {"nothing to look for", kQwk, {}, "", {}, {}, true, false},
    // Dates, as the message stores them.
    {"qwk date month", kQwk, {}, "", {"", "", "", "12-", ""}, {}, true, true},
    {"qwk date other month", kQwk, {}, "", {"", "", "", "11-", ""}, {}, true, false},
    {"qwk date and time", kQwk, {}, "", {"", "", "", "2610:00", ""}, {}, true, true},
    {"opp date month name", kOpp, {}, "", {"", "", "", "dec 26", ""}, {}, true, true},
    {"opp date other month", kOpp, {}, "", {"", "", "", "Nov", ""}, {}, true, false},
};

class QueryMatching : public ::testing::TestWithParam<Case> {};

TEST_P(QueryMatching, MatchesAsExpected) {
  const Case& c = GetParam();
  SearchFields fields = InitialSearchFields(c.family);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].Value = c.values[i];
    fields[i].Next = c.connectors[i];
  }
  std::vector<std::string> simple;
  if (!c.simple.empty()) simple.push_back(c.simple);
  const CompiledQuery query(fields, simple, c.case_insensitive);
  const std::vector<std::uint8_t> raw = c.family == kQwk ? QwkRaw(c.msg) : OppRaw(c.msg);
  EXPECT_EQ(query.Matches(raw, nullptr), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryMatching, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Characters other than letters and digits become '_', since googletest
                           // does not accept blanks or punctuation in a name: "or: one of two"
                           // turns into "or__one_of_two". Rows whose names differ only in
                           // punctuation would end up equal, and googletest rejects duplicates.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The same list goes through two matches, yet jane and pear are each in it once, with the mask of
// the field they were found in. bob is an alternative that does not occur, so it is not listed.
TEST(QueryMatching, FoundWordsCarryTheirFieldMaskOnce) {
  SearchFields fields = InitialSearchFields(kQwk);
  fields[0].Value = "bob^jane";
  fields[4].Value = "pear";
  const CompiledQuery query(fields, {}, true);
  std::vector<FoundWord> found;
  EXPECT_TRUE(query.Matches(QwkRaw({}), &found));
  EXPECT_TRUE(query.Matches(QwkRaw({}), &found));
  EXPECT_EQ(found,
            (std::vector<FoundWord>{{"jane", kMaskFrom, false}, {"pear", kMaskText, false}}));
}

TEST(QueryMatching, KeywordFileLinesAreAlternativesInOrder) {
  const CompiledQuery query(InitialSearchFields(kQwk), {"plum", "apple^pear"}, true);
  std::vector<FoundWord> found;
  EXPECT_TRUE(query.Matches(QwkRaw({}), &found));
  EXPECT_EQ(found, (std::vector<FoundWord>{{"pear", kMaskAllFields, false}}));
}

// Empty pieces are dropped, and the second argument is the greatest length a piece may keep: 90
// characters are cut to 80.
TEST(QueryMatching, AlternativesAreSplitAndCut) {
  EXPECT_EQ(SplitAlternatives("a^^bc^", 80), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(SplitAlternatives(std::string(90, 'x'), 80),
            (std::vector<std::string>{std::string(80, 'x')}));
  EXPECT_TRUE(SplitAlternatives("", 80).empty());
}

TEST(TextFinderTest, FindsAtEveryPlace) {
  const std::string hay = "abcabcabd";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(hay.data()),
                                            hay.size());
  // Tries all 45 substrings of the text. The repeated "abc" matters for a word such as "abcabd":
  // at place 0 it agrees for five characters and fails on the sixth, and the finder still has to
  // reach the match at place 3.
  for (std::size_t at = 0; at < hay.size(); ++at) {
    for (std::size_t len = 1; at + len <= hay.size(); ++len) {
      EXPECT_TRUE(TextFinder(hay.substr(at, len), true).FoundIn(bytes)) << hay.substr(at, len);
    }
  }
  EXPECT_FALSE(TextFinder("abd ", true).FoundIn(bytes));
  EXPECT_FALSE(TextFinder("", true).FoundIn(bytes));
}

// Long texts are searched 16 places at a time: a word at every offset of a long text,
// in either case and with a near miss before it, is found exactly where it stands.
TEST(TextFinderTest, FindsInLongTextsAtEveryOffsetAndCase) {
  for (std::size_t at = 0; at < 70; ++at) {
    for (const bool exact : {true, false}) {
      std::string hay(80, '.');
      // Written before the word, so that the word wins where the two overlap: for at = 6 the near
      // miss takes places 3 to 6, and the word then overwrites place 6.
      hay.replace(at / 2, 4, "ZEBR");  // a near miss
      const std::string word = at % 2 == 0 ? "Zebrafish" : "zEBRAFISH";
      if (at + word.size() <= hay.size()) hay.replace(at, word.size(), word);
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(hay.data()),
                                                hay.size());
      const bool placed = at + word.size() <= hay.size();
      // Neither spelling placed in the text is all lower case, so the lower-case word is found
      // only when case is ignored. The longer word below shares all nine letters but does not
      // occur.
      EXPECT_EQ(TextFinder("zebrafish", exact).FoundIn(bytes), placed && !exact) << at;
      EXPECT_EQ(TextFinder(word, exact).FoundIn(bytes), placed) << at;
      EXPECT_FALSE(TextFinder("zebrafishes", exact).FoundIn(bytes)) << at;
    }
  }
}

// Words whose first and last characters have one spelling (digits), two (letters) or
// more (the accented letters of the DOS character set) are found at every offset.
TEST(TextFinderTest, FindsWordsOfEverySpellingCount) {
  // A hex escape takes in all the hex digits that follow it; t and x are not hex digits, so each
  // escape here stays one character.
  for (const std::string word : {"1999-12", "Grid", "\x82t\x82", "\x84\x85x\x8e\x8f"}) {
    for (std::size_t at = 0; at + word.size() <= 60; ++at) {
      for (const bool exact : {true, false}) {
        std::string hay(60, ' ');
        hay.replace(at, word.size(), word);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(hay.data()),
                                                  hay.size());
        EXPECT_TRUE(TextFinder(word, exact).FoundIn(bytes)) << word << " at " << at;
        EXPECT_FALSE(TextFinder(word + "!", exact).FoundIn(bytes)) << word << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace poread::store
