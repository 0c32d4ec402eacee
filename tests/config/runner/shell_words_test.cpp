/*
 * Checks how command text is split, stripped of redirections and quoted again without a shell
 * being involved. Splitting and quoting must be inverses, since a quoted argument has to come back
 * as the same single word.
 */
#include "config/runner/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace poread::config {
namespace {

TEST(CommandWordsTest, SplitLikeAShellWithoutExpanding) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // Variables and $(...) stay plain text. Inside double quotes a backslash escapes a dollar, a
  // quote or another backslash. Empty text gives an empty list, which differs from the missing
  // result of an unclosed quote.
  const Case cases[] = {
      {"prog  a   b", {"prog", "a", "b"}},
      {"prog 'a b' \"c d\"", {"prog", "a b", "c d"}},
      {"prog 'it'\\''s'", {"prog", "it's"}},
      {"prog \"\\$HOME \\\" \\\\\" $HOME", {"prog", "$HOME \" \\", "$HOME"}},
      {"prog a\\ b '$(rm -rf x)'", {"prog", "a b", "$(rm -rf x)"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    auto words = SplitCommandWords(c.text);
    ASSERT_TRUE(words.has_value()) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
  EXPECT_FALSE(SplitCommandWords("prog 'open").has_value());
  EXPECT_FALSE(SplitCommandWords("prog \"open").has_value());
}

TEST(CommandWordsTest, RedirectionsAreTakenOutUnlessQuoted) {
  auto r = ParseRedirections("sort -r <in.txt >out.txt");
  ASSERT_TRUE(r);
  // Only the redirections are cut out, so the blank before them remains.
  EXPECT_EQ(r->command, "sort -r ");
  EXPECT_EQ(r->input, "in.txt");
  EXPECT_EQ(r->output, "out.txt");

  r = ParseRedirections("prog >'my out.txt' <\"in put\"");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->output, "my out.txt");
  EXPECT_EQ(r->input, "in put");

  r = ParseRedirections("prog 'a>b' \"c<d\" e\\>f");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->command, "prog 'a>b' \"c<d\" e\\>f");
  EXPECT_FALSE(r->input);
  EXPECT_FALSE(r->output);
}

TEST(CommandWordsTest, RawWordsKeepTheirQuotes) {
  const auto words = RawCommandWords(" prog\t'a b'  x\\ y ");
  ASSERT_TRUE(words);
  // Raw words are views that keep quotes and backslashes; Unquote removes them in a separate step.
  EXPECT_EQ(*words, (std::vector<std::string_view>{"prog", "'a b'", "x\\ y"}));
  EXPECT_FALSE(RawCommandWords("prog 'open"));
  EXPECT_EQ(Unquote("'a b' \"c\\\"d\" e\\ f"), "a b c\"d e f");
}

TEST(CommandWordsTest, QuotingReadsBackAsOneWord) {
  struct Case {
    std::string word;
    std::string quoted;
  };
  // Plain words stay as they are. An empty word needs '' or it would vanish when split.
  const Case cases[] = {
      {"/usr/bin/zip", "/usr/bin/zip"},
      {"a-b_c.d+e,f:g@h%i=j", "a-b_c.d+e,f:g@h%i=j"},
      {"my file", "'my file'"},
      {"it's", "'it'\\''s'"},
      {"$(x)", "'$(x)'"},
      {"", "''"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteArgument(c.word), c.quoted) << c.word;
    EXPECT_EQ(SplitCommandWords("prog " + QuoteArgument(c.word)),
              (std::vector<std::string>{"prog", c.word}))
        << c.word;
  }
  // Unlike QuoteArgument, this adds quotes even to a plain word.
  EXPECT_EQ(SingleQuoted("zip"), "'zip'");
}

}  // namespace
}  // namespace poread::config
