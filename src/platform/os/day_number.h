#pragma once
// Dates as day numbers: the count of days since 1 January 1980 (day 0), in the proleptic
// Gregorian calendar, as date entry fields keep them. Calendar arithmetic is
// std::chrono's; this module only fixes the first day and the range.

#include <cstdint>

namespace poread::platform {

/// A date as a day count: 0 is 1 January 1980. kNoDate is an empty date field.
using DayNumber = std::int32_t;
inline constexpr DayNumber kNoDate = -1;

/// The day number of a calendar date (1-based month and day), or kNoDate when there is
/// no such date or it lies outside the years 1980 to 9999.
DayNumber MakeDayNumber(int year, int month, int day);

/// The calendar date of a day number; false for a negative number and for one past the
/// calendar's last year (32767).
bool SplitDayNumber(DayNumber number, int& year, int& month, int& day);

/// Today's local date.
DayNumber Today();

}  // namespace poread::platform
