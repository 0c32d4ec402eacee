/*
 * Checks how macros such as @UN@ in a line of text are replaced by names, dates and times. The
 * expansion tests start from Context(), change what they need and compare the expanded line or its
 * length. Message times come from MsgDate and current ones from kNow, so no result depends on the
 * real clock. The conversion of a written \n to a line break is checked on its own at the end.
 */
#include "outbound/macros/text_macros.h"

#include <gtest/gtest.h>

namespace poread::outbound {
namespace {

// UserName has three words and Alias only one, which gives the name macros their edge cases: @UL@
// takes the second word, "Ann", and @HL@ comes out empty.
MacroContext Context() {
  MacroContext c;
  // 5 March 1994, 13:07:08, stored with the date in the low word.
  c.MsgDate = StoredDateOrder(platform::PackDosDateTime({1994, 3, 5, 13, 7, 8}));
  c.FromName = "Mary Smith";
  c.ToName = "Jane Roe";
  c.AuthorName = "Jane Roe";
  c.RecipientName = "John Doe";
  c.UserName = "Mary Ann Smith";
  c.Alias = "Mazza";
  c.SysopName = "Sam Sysop";
  return c;
}

// Just after midnight in 2005: hour 0 must read 12:05am, and the year is written "5" without a
// leading zero.
const platform::DateTime kNow{2005, 11, 4, 0, 5, 30};

TEST(ExpandMacros, EveryMacro) {
  struct Case {
    const char* macro;
    const char* want;
  };
  const Case cases[] = {
      {"@UN@", "Mary Ann Smith"},
      {"@UF@", "Mary"},
      {"@UL@", "Ann"},
      {"@HN@", "Mazza"},
      {"@HF@", "Mazza"},
      {"@HL@", ""},
      {"@SN@", "Sam Sysop"},
      {"@SF@", "Sam"},
      {"@SL@", "Sysop"},
      {"@TN@", "Jane Roe"},
      {"@TF@", "Jane"},
      {"@TL@", "Roe"},
      {"@FN@", "Mary Smith"},
      {"@FF@", "Mary"},
      {"@FL@", "Smith"},
      {"@AN@", "Jane Roe"},
      {"@AF@", "Jane"},
      {"@AL@", "Roe"},
      {"@RN@", "John Doe"},
      {"@RF@", "John"},
      {"@RL@", "Doe"},
      {"@D@", "5 Mar 94"},
      {"@DD@", "5"},
      {"@DY@", "94"},
      {"@DM@", "Mar"},
      {"@T@", "13:07:08"},
      {"@TA@", "01:07pm"},
      {"@C@", "4 Nov 5"},
      {"@CD@", "4"},
      {"@CY@", "5"},
      {"@CM@", "Nov"},
      {"@CT@", "00:05:30"},
      {"@CA@", "12:05am"},
  };
  for (const Case& c : cases) {
    // The angle brackets show that text around a macro survives and that an empty value leaves
    // just "<>".
    EXPECT_EQ(ExpandMacros(std::string("<") + c.macro + ">", Context(), kNow),
              std::string("<") + c.want + ">")
        << c.macro;
  }
}

TEST(ExpandMacros, ReplyHeaderLineKeepsItsText) {
  EXPECT_EQ(ExpandMacros("On @D@ @AN@ wrote to @RN@:", Context(), kNow),
            "On 5 Mar 94 Jane Roe wrote to John Doe:");
  EXPECT_EQ(ExpandMacros("@AF@ and @AF@ again", Context(), kNow), "Jane and Jane again");
}

TEST(ExpandMacros, NoonAndMorningIn12HourForm) {
  MacroContext c = Context();
  c.MsgDate = StoredDateOrder(platform::PackDosDateTime({1999, 12, 31, 12, 0, 0}));
  EXPECT_EQ(ExpandMacros("@TA@", c, kNow), "12:00pm");
  c.MsgDate = StoredDateOrder(platform::PackDosDateTime({2000, 1, 1, 9, 59, 0}));
  EXPECT_EQ(ExpandMacros("@TA@ @D@", c, kNow), "09:59am 1 Jan 0");
}

TEST(ExpandMacros, LinesCutBeforeAndAfter) {
  const std::string long_plain(100, 'x');
  EXPECT_EQ(ExpandMacros(long_plain, Context(), kNow), std::string(75, 'x'));
  // A macro beyond character 128 is cut away before it is seen.
  EXPECT_EQ(ExpandMacros(std::string(126, ' ') + "@UN@", Context(), kNow), std::string(75, ' '));
  // Six names of 14 characters and five blanks make 89, cut to 75 although the input has only 29.
  EXPECT_EQ(ExpandMacros("@UN@ @UN@ @UN@ @UN@ @UN@ @UN@", Context(), kNow).size(), 75u);
}

TEST(ExpandMacros, TextWithoutACompleteMacroStays) {
  // A lone @, an empty pair, an unknown code or a missing closing @ leaves the line as it is, so
  // mail addresses pass through.
  for (const char* line : {"user@host", "@", "@@", "@XX@", "mail me at a@b.c @UN"}) {
    EXPECT_EQ(ExpandMacros(line, Context(), kNow), line);
  }
}

TEST(ExpandMacros, InsertedTextIsNotSearchedForTheSameMacro) {
  MacroContext c = Context();
  c.ToName = "@TN@ loop";
  // Searching the inserted text for @TN@ again would never come to an end.
  EXPECT_EQ(ExpandMacros("@TN@", c, kNow), "@TN@ loop");
  // A later macro does see what an earlier one put in.
  c.ToName = "@FN@";
  EXPECT_EQ(ExpandMacros("@TN@", c, kNow), "Mary Smith");
}

TEST(BackslashN, BecomesLineBreak) {
  EXPECT_EQ(BackslashNToLineBreaks("a\\nb\\n"), "a\r\nb\r\n");
  // The backslash stands before b here, not n, so nothing is replaced.
  EXPECT_EQ(BackslashNToLineBreaks("no\\break"), "no\\break");
}

}  // namespace
}  // namespace poread::outbound
