/*
 * Checks the text helpers for code page 437: case folding, comparison, trimming, splitting, column
 * fitting, wrapping and placeholder filling. Two families of case functions are held against each
 * other, one that knows the accented pairs and one that folds ASCII letters alone. Trimming and
 * wrapping run from tables, so a new rule is a new row.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cp437.h"

namespace poread::platform {
namespace {

TEST(TextCase, Cp437PairsAndAsciiLettersChangeCase) {
  const std::pair<std::uint8_t, std::uint8_t> pairs[] = {
      {'a', 'A'},   {'z', 'Z'},   {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90},
      {0x84, 0x8E}, {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
  };
  for (const auto& [lower, upper] : pairs) {
    EXPECT_EQ(ToUpper(static_cast<char>(lower)), static_cast<char>(upper)) << int{lower};
    EXPECT_EQ(ToLower(static_cast<char>(upper)), static_cast<char>(lower)) << int{upper};
    EXPECT_EQ(ToUpper(static_cast<char>(upper)), static_cast<char>(upper)) << int{upper};
    EXPECT_EQ(ToLower(static_cast<char>(lower)), static_cast<char>(lower)) << int{lower};
  }
}

TEST(TextCase, EveryOtherByteHasNoCase) {
  // ToUpper changes the 34 lower-case bytes and ToLower the 34 upper-case ones, 68 in all. One
  // more pair in the code page rules would raise the count by two.
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (ToUpper(c) != c) ++changed;
    if (ToLower(c) != c) ++changed;
    EXPECT_EQ(ToLower(ToUpper(c)), ToLower(c)) << b;
  }
  // 26 ASCII letters and 8 accented pairs, each changed one way.
  EXPECT_EQ(changed, 2 * (26 + 8));
  // Letters without a partner in the code page stay as they are (à, ß, ÿ).
  for (const char c : {'\x85', '\xE1', '\x98', '1', '@', '['}) {
    EXPECT_EQ(ToUpper(c), c);
    EXPECT_EQ(ToLower(c), c);
  }
}

TEST(TextCase, StringsAndComparisons) {
  // The literal is UTF-8 and must become code page bytes first. ß has no capital there, so it
  // stays as it is among the capitals.
  const std::string mueller = Utf8ToCp437("Müller straße");
  EXPECT_EQ(Cp437ToUtf8(Upper(mueller)), "MÜLLER STRAßE");
  EXPECT_EQ(Cp437ToUtf8(Lower(Upper(mueller))), "müller straße");
  EXPECT_EQ(AsciiUpper(mueller), Utf8ToCp437("MüLLER STRAßE"));
  EXPECT_EQ(AsciiUpper('q'), 'Q');
  EXPECT_EQ(AsciiUpper('\x81'), '\x81');
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiLower('\x9A'), '\x9A');

  EXPECT_TRUE(EqualNoCase(mueller, Upper(mueller)));
  EXPECT_FALSE(EqualNoCase("abc", "abcd"));
  EXPECT_TRUE(AsciiEqualNoCase("Mail.Fdx", "MAIL.FDX"));
  // These bytes are ü and Ü, a pair in the code page but two different bytes when only ASCII
  // letters fold.
  EXPECT_FALSE(AsciiEqualNoCase("\x81", "\x9A"));
  EXPECT_TRUE(StartsWithNoCase("Subject: hi", "SUBJECT:"));
  EXPECT_FALSE(StartsWithNoCase("Sub", "SUBJECT"));

  EXPECT_EQ(CompareNoCase("apple", "APPLE"), 0);
  EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
  // 0x80 counts as 128, above "z" at 122; as a signed char it would be -128 and sort first.
  EXPECT_GT(CompareNoCase("\x80", "z"), 0);  // bytes count unsigned

  EXPECT_TRUE(AsciiNameLess("alpha.qwk", "BETA.QWK"));
  EXPECT_TRUE(AsciiNameLess("A.QWK", "a.qwk"));  // equal but for case: by bytes
  EXPECT_FALSE(AsciiNameLess("a.qwk", "A.QWK"));
  EXPECT_TRUE(AsciiNameLess("AB", "abc"));
}

TEST(TextTrim, EachSetRemovesOnlyItsCharacters) {
  struct Case {
    std::string_view (*trim)(std::string_view);
    std::string_view text;
    std::string_view expected;
  };
  using namespace std::string_view_literals;
  // Trimming stops at the first byte outside the set: in "a\t \r" the "\r" shields the tab and
  // blank before it. Rows with "\0" need the sv suffix, since a view made from a plain literal
  // ends at the first NUL. TrimFileLine drops "\r" at the end but not at the start.
  const Case cases[] = {
      {TrimBlanks, "  a b  ", "a b"},
      {TrimBlanks, "\t a \t", "\t a \t"},
      {TrimBlanks, "   ", ""},
      {TrimBlanksLeft, "  a  ", "a  "},
      {TrimBlanksRight, "  a  ", "  a"},
      {TrimBlanksAndTabs, " \ta\t \r", "a\t \r"},
      {TrimBlanksAndTabs, "\t a b\t ", "a b"},
      {TrimBlanksAndTabsLeft, "\t a\t", "a\t"},
      {TrimBlanksAndTabsRight, "\t a\t ", "\t a"},
      {TrimWhitespace, "\r\n\t a \t\r\n", "a"},
      {TrimWhitespace, "\x01 a", "\x01 a"},
      {TrimBlanksAndNuls, "\0 a \0"sv, "a"},
      {TrimBlanksAndNulsRight, " a \0 \0"sv, " a"},
      {TrimControlsAndBlanks, "\x1A\x01 a\x7F \x1F", "a\x7F"},
      {TrimFileLine, " \ta b\t \r", "a b"},
      {TrimFileLine, "\ra\r", "\ra"},
      {TrimFileLine, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.trim(c.text), c.expected) << c.text;
}

// A run of separators counts as one, and blanks at the ends give no empty words. SplitAtBlanks
// leaves a tab inside its word.
TEST(TextWords, SplitAtTheirSeparators) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitAtBlanks("  one two\tthree  four "), (Words{"one", "two\tthree", "four"}));
  EXPECT_EQ(SplitAtBlanksAndTabs("\tone two\tthree \t four"),
            (Words{"one", "two", "three", "four"}));
  EXPECT_EQ(SplitAtBlanks("   "), Words{});
  EXPECT_EQ(SplitAtBlanksAndTabs(""), Words{});
}

// PadRight and RightAlign leave a longer text whole, so a narrow column grows instead of losing
// digits. Fit pads or cuts to the exact width.
TEST(TextWidth, CutPadFitAndRightAlign) {
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
  EXPECT_EQ(Fit("ab", 4), "ab  ");
  EXPECT_EQ(Fit("abcdef", 4), "abcd");
  EXPECT_EQ(Fit("", 0), "");
  EXPECT_EQ(RightAlign("ab", 4), "  ab");
  EXPECT_EQ(RightAlign("abcdef", 4), "abcdef");
  EXPECT_EQ(RightAlign(42, 5), "   42");
  EXPECT_EQ(RightAlign(-7, 3), " -7");
  EXPECT_EQ(RightAlign(123456, 3), "123456");
}

// A blank just past the width still counts: at width 7, "one two three" gives the full line "one
// two" and drops the blank at index 7. One blank is dropped per break, so "a  b" at width 2 gives
// "a " and "b". Without a usable blank the word is cut at the width.
TEST(TextWrap, BreaksAtTheLastBlankThatFits) {
  struct Case {
    std::string_view text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 5, {""}},
      {"short", 5, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
      {" abcdef", 3, {" ab", "cde", "f"}},  // a blank at the line start does not break
      {"abc ", 3, {"abc"}},                 // the blank at a break belongs to no line
      {"a  b", 2, {"a ", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordWrap(c.text, c.width), c.lines) << c.text;
  // Spans are start and length; the blank at index 3 lies in neither.
  EXPECT_EQ(WrapSpans("one two", 3), (std::vector<TextSpan>{{0, 3}, {4, 3}}));
}

// Inserted text is not searched again, so a "%s" inside it stays.
TEST(TextFormat, FillsTheFirstPlaceholder) {
  EXPECT_EQ(FormatText("File %s is missing", "A.TXT"), "File A.TXT is missing");
  EXPECT_EQ(FormatText("%s and %s", "x"), "x and %s");
  EXPECT_EQ(FormatText("no marker", "x"), "no marker");
  EXPECT_EQ(FormatText("%s", "%s"), "%s");
}

}  // namespace
}  // namespace poread::platform
