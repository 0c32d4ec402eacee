#pragma once
// Packed DOS dates and times, the program's date text styles, and the clock-tick counter.
//
// A packed DOS date-time is 32 bits: the date in the high word (bits 15-9 year - 1980,
// 8-5 month, 4-0 day) and the time in the low word (bits 15-11 hour, 10-5 minute, 4-0
// seconds / 2). All calendar values are local time.

#include <cstdint>
#include <ctime>
#include <string>

namespace poread::platform {

/// Calendar values; month 1-12, day 1-31, hour 0-23.
struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::uint32_t PackDosDateTime(const DateTime& dt);
DateTime UnpackDosDateTime(std::uint32_t packed);
/// The current local date and time.
DateTime Now();
/// A file-system time stamp as local calendar values.
DateTime FromTimeT(std::time_t t);
/// Local calendar values as a time stamp (mktime).
std::time_t ToTimeT(const DateTime& dt);

/// The date text of style 1 to 12 for a packed date-time; any other style gives
/// "BAD DATE FORMAT".
std::string DateText(std::uint32_t packed, int style);
/// The same for calendar values.
std::string DateText(const DateTime& dt, int style);

/// Clock ticks (18.2065 per second) of a monotonic clock since the program started.
std::uint32_t ClockTicks();

}  // namespace poread::platform
