/*
 * Converts between calendar dates and day counts by offsetting std::chrono's day arithmetic from a
 * fixed first day.
 */
#include "platform/os/day_number.h"

#include <chrono>

#include "platform/os/dos_time.h"

namespace poread::platform {
namespace {

namespace chr = std::chrono;

constexpr chr::sys_days kDayZero{chr::year{1980} / chr::January / 1};
constexpr std::int64_t kLastDay =
    (chr::sys_days{chr::year::max() / chr::December / 31} - kDayZero).count();

}  // namespace

DayNumber MakeDayNumber(int year, int month, int day) {
  // Checked before the casts to unsigned, where a negative month or day would wrap.
  if (year < 1980 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
    return kNoDate;
  }
  const chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                 chr::day{static_cast<unsigned>(day)}};
  // Rejects days the month lacks, such as 30 February; 29 February 1980 passes and gives 31 + 28 =
  // 59.
  if (!date.ok()) return kNoDate;
  return static_cast<DayNumber>((chr::sys_days{date} - kDayZero).count());
}

bool SplitDayNumber(DayNumber number, int& year, int& month, int& day) {
  // Also turns away kNoDate, leaving the outputs untouched. The upper limit is wider than
  // MakeDayNumber's, so years after 9999 can come out.
  if (number < 0 || number > kLastDay) return false;
  const chr::year_month_day date{kDayZero + chr::days{number}};
  year = static_cast<int>(date.year());
  month = static_cast<int>(static_cast<unsigned>(date.month()));
  day = static_cast<int>(static_cast<unsigned>(date.day()));
  return true;
}

DayNumber Today() {
  const DateTime now = Now();
  return MakeDayNumber(now.year, now.month, now.day);
}

}  // namespace poread::platform
