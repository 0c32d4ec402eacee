/*
 * Checks the text formats in which searches are kept: the rule file, the list of rules and the
 * keyword file. ParseRuleFile takes the present fields and settings along with the text and hands
 * back a new set in its result, so a failed load can return both as they were passed in.
 * RuleFileText writes the same format, and its output is read back here to compare the two
 * directions.
 */
#include "store/search/search_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace poread::store {
namespace {

SearchFields Fields() {
  return InitialSearchFields(BundleFamily::kQwk);
}

TEST(RuleFile, ReadsEveryStatement) {
  SearchSettings current;
  current.simple = "old";
  current.operation = SearchOperation::kPrint;
  SearchFields fields = Fields();
  fields[3].Value = "old date";
  // Statement, attribute and connector words count in either case. A value runs to the last double
  // quote of its line, so the inner quotes around hello stay in it, and the command after DOS
  // loses only its outer blanks. The comment at the top becomes the description.
  const RuleLoad load = ParseRuleFile(
      "; Mail from the sysop\r\n"
      "\r\n"
      "from \"Sysop\" and\r\n"
      "SUBJECT \"meeting^party\"  or\r\n"
      "TEXT \"say \"hello\" now\"\r\n"
      "attribute case SELAREAS tagtext SKIPKILL MAILREAD\r\n"
      "OPERATOR dos  lpr -P office %1 \r\n"
      "GO\r\n",
      fields, current);
  ASSERT_TRUE(load.ok) << load.error_line << ": " << load.reason;
  EXPECT_EQ(load.description, "Mail from the sysop");
  EXPECT_TRUE(load.go);
  EXPECT_EQ(load.fields[0].Value, "Sysop");
  EXPECT_EQ(load.fields[0].Next, Connector::kAnd);
  EXPECT_EQ(load.fields[1].Value, "");
  EXPECT_EQ(load.fields[2].Value, "meeting^party");
  EXPECT_EQ(load.fields[2].Next, Connector::kOr);
  EXPECT_EQ(load.fields[3].Value, "");  // cleared by loading
  EXPECT_EQ(load.fields[4].Value, "say \"hello\" now");
  EXPECT_EQ(load.settings.simple, "");  // a field line clears it
  EXPECT_FALSE(load.settings.case_insensitive);
  EXPECT_TRUE(load.settings.selected_only);
  EXPECT_EQ(load.settings.tagged, TaggedOnly::kAndText);
  EXPECT_TRUE(load.settings.skip_killed);
  EXPECT_TRUE(load.settings.read_only);
  EXPECT_FALSE(load.settings.skip_read);
  EXPECT_EQ(load.settings.operation, SearchOperation::kDos);
  EXPECT_EQ(load.settings.data, "lpr -P office %1");
}

TEST(RuleFile, SettingsNotNamedKeepTheirValues) {
  SearchSettings current;
  current.skip_read = true;
  current.operation = SearchOperation::kKill;
  // FIND takes the rest of the line without quotes. With no ATTRIBUTE or OPERATOR line, the
  // settings passed in carry over.
  const RuleLoad load = ParseRuleFile("FIND Hello There\n", Fields(), current);
  ASSERT_TRUE(load.ok);
  EXPECT_EQ(load.settings.simple, "Hello There");
  EXPECT_TRUE(load.settings.skip_read);
  EXPECT_EQ(load.settings.operation, SearchOperation::kKill);
  EXPECT_FALSE(load.go);
}

TEST(RuleFile, AConnectorWordOtherThanAndCountsAsOr) {
  const RuleLoad load = ParseRuleFile("FROM \"x\" maybe\nTO \"y\" AND\n", Fields(), {});
  ASSERT_TRUE(load.ok);
  EXPECT_EQ(load.fields[0].Next, Connector::kOr);
  EXPECT_EQ(load.fields[1].Next, Connector::kAnd);
}

struct BadRule {
  std::string text;
  int line;
  const char* reason;
};

const BadRule kBadRules[] = {
    {"; x\nFIND\n", 2, "FIND needs a search text"},
    {"FROM Sysop\n", 1, "the value of FROM must stand in double quotes"},
    {"FROM \"Sysop\nGO\n", 1, "the value of FROM has no closing double quote"},
    {"TO \"" + std::string(36, 'x') + "\"\n", 1, "the value of TO is longer than 35 characters"},
    {"ATTRIBUTE CASE LOUD\n", 1, "unknown attribute LOUD"},
    {"OPERATOR\n", 1, "OPERATOR needs an operation"},
    {"OPERATOR MAIL\n", 1, "unknown operation MAIL"},
    {"OPERATOR DOS\n", 1, "OPERATOR DOS needs a command"},
    {"OPERATOR KILL now\n", 1, "OPERATOR KILL takes nothing after it"},
    {"FIND x\nGO NOW\n", 2, "GO takes nothing after it"},
    {"FIND x\n\nSEARCH y\nGO\n", 3, "unknown statement SEARCH"},
};

TEST(RuleFile, ErrorsNameTheLineAndReasonAndChangeNothing) {
  SearchSettings current;
  current.simple = "kept";
  SearchFields fields = Fields();
  fields[0].Value = "kept too";
  for (const BadRule& bad : kBadRules) {
    const RuleLoad load = ParseRuleFile(bad.text, fields, current);
    EXPECT_FALSE(load.ok) << bad.text;
    EXPECT_EQ(load.error_line, bad.line) << bad.text;
    EXPECT_EQ(load.reason, bad.reason) << bad.text;
    EXPECT_FALSE(load.go) << bad.text;
    EXPECT_EQ(load.settings, current) << bad.text;
    EXPECT_EQ(load.fields, fields) << bad.text;
  }
}

TEST(RuleFile, SavedRuleReadsBackTheSameSearch) {
  SearchFields fields = Fields();
  fields[0].Value = "Sysop";
  fields[0].Next = Connector::kAnd;
  fields[2].Value = "party";
  fields[2].Next = Connector::kAnd;  // last field with a value: no connector written
  SearchSettings settings;
  settings.case_insensitive = false;
  settings.tagged = TaggedOnly::kYes;
  settings.skip_read = true;
  settings.operation = SearchOperation::kFile;
  settings.data = "keep.txt";
  const std::string text = RuleFileText(fields, settings, "Sysop parties");
  EXPECT_EQ(text,
            "; Sysop parties\r\n"
            "FROM \"Sysop\" AND\r\n"
            "SUBJECT \"party\"\r\n"
            "ATTRIBUTE CASE TAGMAIL SKIPREAD\r\n"
            "OPERATOR FILE keep.txt\r\n"
            "GO\r\n");
  const RuleLoad load = ParseRuleFile(text, Fields(), SearchSettings{});
  ASSERT_TRUE(load.ok);
  // The AND after the last value was not written to the file, so it reads back as OR.
  fields[2].Next = Connector::kOr;
  EXPECT_EQ(load.fields, fields);
  EXPECT_EQ(load.settings, settings);
  EXPECT_TRUE(load.go);
}

TEST(RuleFile, SimpleStringAndReadAreSavedToo) {
  SearchSettings settings;
  settings.simple = "@WORDS";
  EXPECT_EQ(RuleFileText(Fields(), settings, "Words"),
            "; Words\r\nFIND @WORDS\r\nATTRIBUTE\r\nOPERATOR READ\r\nGO\r\n");
  SearchSettings printing;
  // Loading over a PRINT setting shows why READ has to be written although it is the default
  // operation: without an OPERATOR line the reader would keep PRINT.
  printing.operation = SearchOperation::kPrint;
  const RuleLoad load =
      ParseRuleFile(RuleFileText(Fields(), settings, "Words"), Fields(), printing);
  EXPECT_EQ(load.settings.operation, SearchOperation::kRead);
}

TEST(RuleList, EntriesByTheirFirstWord) {
  // A line that starts with RULE or FILE, in either case, gives its second word as the third
  // member; any other line is a search text as a whole. Comments and blank lines make no entry.
  const std::vector<RuleListItem> items = ParseRuleList(
      "; my searches\r\n"
      "RULE SYSOP.MSR  Mail from the sysop\r\n"
      "file words\r\n"
      "\r\n"
      "pear^apple\r\n");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (RuleListItem{RuleListKind::kRule, "RULE SYSOP.MSR  Mail from the sysop",
                                    "SYSOP.MSR"}));
  EXPECT_EQ(items[1], (RuleListItem{RuleListKind::kKeywordFile, "file words", "words"}));
  EXPECT_EQ(items[2], (RuleListItem{RuleListKind::kSearchText, "pear^apple", "pear^apple"}));
  // The name is padded to 12 characters and followed by a blank, so the nine of SYSOP.MSR leave
  // four blanks. A longer name is kept whole and gets one blank.
  EXPECT_EQ(RuleListLine("SYSOP.MSR", "Mail from the sysop"),
            "RULE SYSOP.MSR    Mail from the sysop");
  EXPECT_EQ(RuleListLine("VERYLONGNAME.MSR", "x"), "RULE VERYLONGNAME.MSR x");
}

TEST(KeywordFile, OneSearchStringPerLine) {
  // Blank lines are dropped and outer blanks trimmed. The character 0x1A, the DOS end-of-file
  // mark, ends the list, and fig before it counts although no line end follows.
  EXPECT_EQ(KeywordFileLines("pear\r\n\r\n  apple^plum \nfig\x1Aignored"),
            (std::vector<std::string>{"pear", "apple^plum", "fig"}));
}

}  // namespace
}  // namespace poread::store
