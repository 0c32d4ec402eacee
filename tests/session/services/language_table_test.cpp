/*
 * Loads small language files into a LanguageTable and checks which texts end up under which
 * number. The fixture writes the file and loads it into one table that lives as long as the test,
 * so later loads in a test also show what happens to the earlier entries. Covered are the rules
 * for a line, the two ways loading stops early, releasing the table, and filling a placeholder.
 */
#include "session/services/language_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace poread::session {
namespace {

class LanguageTableTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file and loads it into the same table, so nothing from an
  // earlier call may survive.
  LanguageLoadResult Load(const std::string& text) {
    test::WriteText(dir_ / "POLANG.DEF", text);
    return table_.Load((dir_ / "POLANG.DEF").string());
  }

  test::ScratchDir dir_;
  LanguageTable table_;
};

TEST_F(LanguageTableTest, EntryRules) {
  // Three digits at most form the number, so MSG0023 is entry 2. A leading quote is removed, and a
  // closing one goes only together with it. MSG003 appears twice without an error because its
  // first line is empty.
  const std::string file =
      "; comment\r\n"
      "# comment\n"
      "\n"
      "MSG012 'Keeps a trailing blank '\r\n"
      "  \tMSG001    plain text  \t\r\n"
      "MSG0023 key of seven characters\n"
      "MSG003\n"
      "MSG003 filled later\n"
      "MSG004 'only leading\n"
      "MSG005 trailing'\n"
      "MSG006 ''\n"
      "MSG7 short key\n"
      "MSG008 inner\ttab\n"
      "MSG000 no slot zero\n"
      "MSGabc not a number\n"
      "AB not a key\n"
      "!MSG009 comment\n"
      ":MSG010 comment\n"
      ";MSG011 comment\n"
      "MSG013 " +
      std::string(300, 'x') + "\n";
  ASSERT_EQ(Load(file).code, kLanguageLoaded);
  // A line counts up to 255 characters. The key and its blank take 7 of them, so 248 of the 300 x
  // characters remain.
  const std::vector<std::pair<int, std::string>> expected = {
      {12, "Keeps a trailing blank "},
      {1, "plain text"},
      {2, "key of seven characters"},
      {3, "filled later"},
      {4, "only leading"},
      {5, "trailing'"},
      {6, ""},
      {7, "short key"},
      {8, "inner\ttab"},
      {9, ""},
      {10, ""},
      {11, ""},
      {13, std::string(255 - 7, 'x')},
      {0, ""},
      {271, ""},
  };
  for (const auto& [number, text] : expected) EXPECT_EQ(table_.Fetch(number), text) << number;
  // Entry 6 is an empty text and is not counted, which leaves 1 to 5, 7, 8, 12 and 13.
  EXPECT_EQ(table_.count(), 9);
}

TEST_F(LanguageTableTest, NumberAbove270EndsLoadingQuietly) {
  // Reading stops at 271, so entry 2 stays empty and the second MSG001 is not reached, though it
  // would otherwise be a fatal duplicate.
  auto result = Load("MSG001 one\nMSG271 stop here\nMSG002 two\nMSG001 not a duplicate now\n");
  EXPECT_EQ(result.code, kLanguageLoaded);
  EXPECT_EQ(table_.Fetch(1), "one");
  EXPECT_EQ(table_.Fetch(2), "");
}

TEST_F(LanguageTableTest, DuplicateNumberIsFatalWithLineCountingComments) {
  // Comments and blank lines count too: the second MSG012 stands on the sixth line of the file.
  auto result = Load("; comment\n\n# comment\nMSG012 first\n:comment\nMSG012 second\n");
  EXPECT_EQ(result.code, kLanguageFatal);
  EXPECT_EQ(result.message, "Duplicate String at #12 at line# 6");

  // MSG0120 is cut to 012 and therefore collides with MSG012.
  result = Load("MSG0120 first\nMSG012 second\n");
  EXPECT_EQ(result.message, "Duplicate String at #12 at line# 2");
}

TEST_F(LanguageTableTest, MissingFileReleaseAndReload) {
  ASSERT_EQ(Load("MSG001 one\nMSG002 two\n").code, kLanguageLoaded);
  // A load that cannot open its file still empties the table, so the old entry 1 is gone.
  EXPECT_EQ(table_.Load((dir_ / "NONE.DEF").string()).code, kLanguageCannotOpen);
  EXPECT_EQ(table_.Fetch(1), "");

  ASSERT_EQ(table_.Load((dir_ / "polang.def").string()).code, kLanguageLoaded);  // any case
  EXPECT_EQ(table_.Fetch(2), "two");
  table_.Release();
  EXPECT_EQ(table_.Fetch(2), "");
  EXPECT_EQ(table_.count(), 0);
}

TEST_F(LanguageTableTest, FormatFillsTheFirstPlaceholder) {
  ASSERT_EQ(Load("MSG001 File %s not found (%s)\nMSG002 no value here\n").code, kLanguageLoaded);
  // The second %s stays as it is, because only one value is filled in.
  EXPECT_EQ(table_.Format(1, "A.TXT"), "File A.TXT not found (%s)");
  EXPECT_EQ(table_.Format(2, "A.TXT"), "no value here");
  EXPECT_EQ(table_.Format(3, "A.TXT"), "");
}

}  // namespace
}  // namespace poread::session
