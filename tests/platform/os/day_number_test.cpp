/*
 * Checks the conversion between calendar dates and day numbers, which count from 1 January 1980 as
 * day 0. Dates that do not exist or lie outside the accepted years give kNoDate, and valid ones
 * must come back unchanged from the split.
 */
#include "platform/os/day_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace poread::platform {
namespace {

TEST(DayNumberTest, CalendarRoundTrip) {
  EXPECT_EQ(MakeDayNumber(1980, 1, 1), 0);
  EXPECT_EQ(MakeDayNumber(1980, 1, 2), 1);
  // 1980 is a leap year, so the next one starts at 366.
  EXPECT_EQ(MakeDayNumber(1981, 1, 1), 366);
  EXPECT_EQ(MakeDayNumber(2000, 2, 30), kNoDate);
  EXPECT_EQ(MakeDayNumber(1979, 12, 31), kNoDate);
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(SplitDayNumber(MakeDayNumber(2024, 2, 29), y, m, d));
  // Packs the three parts into one number, so a single comparison covers them all.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  EXPECT_FALSE(SplitDayNumber(kNoDate, y, m, d));
}

TEST(DayNumberTest, RangeEndsAndLeapYears) {
  struct Case {
    int year, month, day;
    DayNumber number;
  };
  const Case cases[] = {
      {1980, 2, 29, 59},      {1980, 12, 31, 365},    {2000, 2, 29, 7364},
      {2000, 3, 1, 7365},     {2100, 2, 29, kNoDate}, {9999, 12, 31, 2929244},
      {10000, 1, 1, kNoDate}, {1999, 13, 1, kNoDate}, {1999, 4, 31, kNoDate},
      {1999, 0, 10, kNoDate}, {1999, 5, 0, kNoDate},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeDayNumber(c.year, c.month, c.day), c.number) << c.year << "-" << c.month;
    int y = 0, m = 0, d = 0;
    if (c.number != kNoDate) {
      ASSERT_TRUE(SplitDayNumber(c.number, y, m, d));
      EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
    }
  }
  int y = 0, m = 0, d = 0;
  // Splitting reaches past 9999, the last year that MakeDayNumber accepts, but still refuses the
  // largest value of the type.
  EXPECT_TRUE(SplitDayNumber(3000000, y, m, d));
  EXPECT_EQ(y, 10193);
  EXPECT_FALSE(SplitDayNumber(std::numeric_limits<DayNumber>::max(), y, m, d));
}

}  // namespace
}  // namespace poread::platform
