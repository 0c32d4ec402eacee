/*
 * Checks the conversions between a date in fields, the packed 32-bit DOS form, time_t and display
 * text. The packed tests pin exact bit patterns and show what a round trip loses. The text tests
 * run tables of date, style and expected string through DateText, which also takes a packed value
 * directly.
 */
#include "platform/os/dos_time.h"

#include <gtest/gtest.h>

namespace poread::platform {
namespace {

bool SameDateTime(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(DosDateTime, PacksIntoDateAndTimeWords) {
  // The high word is 15 << 9 | 3 << 5 | 7 = 0x1E67, with years counted from 1980. The low word is
  // 14 << 11 | 5 << 5 | 5 = 0x70A5, with seconds stored halved.
  EXPECT_EQ(PackDosDateTime(DateTime{1995, 3, 7, 14, 5, 10}), 0x1E6770A5u);
  EXPECT_EQ(PackDosDateTime(DateTime{1980, 1, 1, 0, 0, 0}), 0x00210000u);
  EXPECT_EQ(PackDosDateTime(DateTime{2107, 12, 31, 23, 59, 58}), 0xFF9FBF7Du);
}

TEST(DosDateTime, RoundTrips) {
  // The seconds are all even because the packed form halves them. Month 13 survives since its four
  // bits hold up to 15.
  const DateTime cases[] = {
      {1995, 3, 7, 14, 5, 10},  {1980, 1, 1, 0, 0, 0},  {2107, 12, 31, 23, 59, 58},
      {2000, 2, 29, 12, 30, 0}, {1995, 13, 1, 0, 0, 0},  // a bad month stays readable
  };
  for (const auto& dt : cases) {
    EXPECT_TRUE(SameDateTime(UnpackDosDateTime(PackDosDateTime(dt)), dt)) << dt.year;
  }
  // Odd seconds lose their last bit.
  EXPECT_EQ(UnpackDosDateTime(PackDosDateTime(DateTime{1995, 3, 7, 14, 5, 9})).second, 8);
}

TEST(DosDateTime, ValuesOutsideAFieldDoNotSpillIntoTheNext) {
  EXPECT_TRUE(SameDateTime(UnpackDosDateTime(PackDosDateTime(DateTime{1901, 1, 15, 10, 0, 0})),
                           DateTime{1980, 1, 15, 10, 0, 0}));
  EXPECT_TRUE(SameDateTime(UnpackDosDateTime(PackDosDateTime(DateTime{2200, 5, 2, 0, 0, 0})),
                           DateTime{2107, 5, 2, 0, 0, 0}));
  // Each oversized field stops at its largest value instead of keeping its low bits: month 20
  // becomes 15, where masking would give 4, and second 80 becomes 31 * 2 = 62.
  const DateTime wide = UnpackDosDateTime(PackDosDateTime(DateTime{1990, 20, 1, 40, 70, 80}));
  EXPECT_TRUE(SameDateTime(wide, DateTime{1990, 15, 1, 31, 63, 62}));
}

TEST(DosDateTime, TimeTRoundTripInLocalTime) {
  // time_t counts single seconds, so the odd 9 survives here, unlike in the packed form.
  const DateTime dt{1995, 3, 7, 14, 5, 9};
  EXPECT_TRUE(SameDateTime(FromTimeT(ToTimeT(dt)), dt));
  const DateTime now = Now();
  EXPECT_GE(now.year, 2020);
}

struct StyleCase {
  DateTime dt;
  int style;
  const char* text;
};

// Hour 14 shows as 2pm, but midnight shows as 0:30am and noon as 12:00pm. Style 3 pads the hour to
// two places, hence two blanks before "2:05pm" and one before "12:00pm".
TEST(DateText, EveryStyle) {
  const DateTime afternoon{1995, 3, 7, 14, 5, 9};
  const DateTime midnight{1995, 12, 25, 0, 30, 0};
  const DateTime noon{1988, 1, 1, 12, 0, 0};
  const StyleCase cases[] = {
      {afternoon, 1, "Mar 7, 1995  2:05:09pm"},
      {afternoon, 2, "Mar-7-95 2:05pm"},
      {afternoon, 3, "03/07/95  2:05pm"},
      {afternoon, 4, "07 Mar 14:05:09"},
      {afternoon, 5, "07 Mar 95  14:05:09"},
      {afternoon, 6, "Mar 7,1995"},
      {afternoon, 7, "03/07/95"},
      {afternoon, 8, "14:05"},
      {afternoon, 9, "07 Mar 95 14:05:09"},
      {afternoon, 10, "03-07-95 (14:05)"},
      {afternoon, 11, "03-07-1995,14:05:09"},
      {afternoon, 12, "03/07/95.14:05:09"},
      {afternoon, 0, "BAD DATE FORMAT"},
      {afternoon, 13, "BAD DATE FORMAT"},
      {afternoon, -1, "BAD DATE FORMAT"},
      {midnight, 1, "Dec 25, 1995  0:30:00am"},
      {midnight, 2, "Dec-25-95 0:30am"},
      {midnight, 3, "12/25/95  0:30am"},
      {midnight, 8, "00:30"},
      {noon, 1, "Jan 1, 1988  12:00:00pm"},
      {noon, 3, "01/01/88 12:00pm"},
      {DateTime{1999, 6, 9, 23, 59, 58}, 2, "Jun-9-99 11:59pm"},
      {DateTime{1999, 6, 9, 11, 1, 0}, 3, "06/09/99 11:01am"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateText(c.dt, c.style), c.text) << "style " << c.style;
  }
}

// Months 0 and 13 lie just outside the name table at either end and must give "Bug".
TEST(DateText, MonthNameForEveryYearAndBugForImpossibleMonths) {
  const StyleCase cases[] = {
      {DateTime{1988, 1, 5, 0, 0, 0}, 6, "Jan 5,1988"},
      {DateTime{2000, 12, 5, 0, 0, 0}, 6, "Dec 5,2000"},
      {DateTime{1987, 12, 5, 0, 0, 0}, 6, "Dec 5,1987"},
      {DateTime{2026, 5, 5, 0, 0, 0}, 6, "May 5,2026"},
      {DateTime{2026, 12, 16, 5, 30, 0}, 5, "16 Dec 26  05:30:00"},
      {DateTime{1995, 13, 1, 9, 30, 0}, 5, "01 Bug 95  09:30:00"},
      {DateTime{1995, 0, 1, 9, 30, 0}, 4, "01 Bug 09:30:00"},
      {DateTime{2024, 5, 1, 9, 30, 0}, 7, "05/01/24"},  // numeric styles are unaffected
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateText(c.dt, c.style), c.text) << c.dt.year << "-" << c.dt.month;
  }
}

TEST(DateText, PackedInput) {
  EXPECT_EQ(DateText(0x1E6770A5u, 5), "07 Mar 95  14:05:10");
  EXPECT_EQ(DateText(0x1E6770A5u, 99), "BAD DATE FORMAT");
}

TEST(ClockTicks, NeverGoesBack) {
  const std::uint32_t first = ClockTicks();
  // Equal values pass, as both calls may fall within one tick.
  EXPECT_GE(ClockTicks(), first);
}

}  // namespace
}  // namespace poread::platform
