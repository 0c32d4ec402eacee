#include "platform/os/dos_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace poread::platform {
namespace {

// Ticks count from the start of the program; the first use of the clock may come late,
// so the start is taken while static objects are set up.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

constexpr double kTicksPerSecond = 18.2065;

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The month abbreviation of the date texts; an impossible month (a corrupt header) shows
// "Bug". Earlier readers also showed "Bug" for every year after 2000, which made the
// date of every message and reply written since unreadable to the BBS; any year is fine.
std::string MonthText(const DateTime& dt) {
  if (dt.month < 1 || dt.month > 12) return "Bug";
  return kMonthNames[dt.month - 1];
}

int Hour12(int hour) {
  return hour > 12 ? hour - 12 : hour;
}

const char* AmPm(int hour) {
  return hour >= 12 ? "pm" : "am";
}

int TwoDigitYear(int year) {
  return ((year % 100) + 100) % 100;
}

std::uint32_t Clamp(int value, int high) {
  return static_cast<std::uint32_t>(std::clamp(value, 0, high));
}

DateTime FromTm(const std::tm& tm) {
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

std::uint32_t PackDosDateTime(const DateTime& dt) {
  // Each value is held in its bit field; values that do not fit are pinned to the field's
  // range rather than spilling into the neighbouring field. Months up to 15 survive, so a
  // bad month still reads back as bad.
  const std::uint32_t date =
      (Clamp(dt.year - 1980, 127) << 9) | (Clamp(dt.month, 15) << 5) | Clamp(dt.day, 31);
  const std::uint32_t time =
      (Clamp(dt.hour, 31) << 11) | (Clamp(dt.minute, 63) << 5) | Clamp(dt.second / 2, 31);
  return (date << 16) | time;
}

DateTime UnpackDosDateTime(std::uint32_t packed) {
  const std::uint32_t date = packed >> 16;
  const std::uint32_t time = packed & 0xFFFF;
  DateTime dt;
  dt.year = 1980 + static_cast<int>(date >> 9);
  dt.month = static_cast<int>((date >> 5) & 0x0F);
  dt.day = static_cast<int>(date & 0x1F);
  dt.hour = static_cast<int>(time >> 11);
  dt.minute = static_cast<int>((time >> 5) & 0x3F);
  dt.second = static_cast<int>(time & 0x1F) * 2;
  return dt;
}

DateTime Now() {
  return FromTimeT(std::time(nullptr));
}

DateTime FromTimeT(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return DateTime{};
  return FromTm(tm);
}

std::time_t ToTimeT(const DateTime& dt) {
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  tm.tm_isdst = -1;  // let the zone rules decide
  return std::mktime(&tm);
}

std::string DateText(std::uint32_t packed, int style) {
  return DateText(UnpackDosDateTime(packed), style);
}

std::string DateText(const DateTime& dt, int style) {
  const std::string mon = MonthText(dt);
  const int yy = TwoDigitYear(dt.year);
  const int h12 = Hour12(dt.hour);
  const char* ampm = AmPm(dt.hour);
  char text[96];
  switch (style) {
    case 1:
      std::snprintf(text, sizeof text, "%s %d, %04d  %d:%02d:%02d%s", mon.c_str(), dt.day, dt.year,
                    h12, dt.minute, dt.second, ampm);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%s-%d-%02d %d:%02d%s", mon.c_str(), dt.day, yy, h12,
                    dt.minute, ampm);
      break;
    case 3:
      std::snprintf(text, sizeof text, "%02d/%02d/%02d %2d:%02d%s", dt.month, dt.day, yy, h12,
                    dt.minute, ampm);
      break;
    case 4:
      std::snprintf(text, sizeof text, "%02d %s %02d:%02d:%02d", dt.day, mon.c_str(), dt.hour,
                    dt.minute, dt.second);
      break;
    case 5:
      std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", dt.day, mon.c_str(), yy,
                    dt.hour, dt.minute, dt.second);
      break;
    case 6:
      std::snprintf(text, sizeof text, "%s %d,%04d", mon.c_str(), dt.day, dt.year);
      break;
    case 7:
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", dt.month, dt.day, yy);
      break;
    case 8:
      std::snprintf(text, sizeof text, "%02d:%02d", dt.hour, dt.minute);
      break;
    case 9:
      std::snprintf(text, sizeof text, "%02d %s %02d %02d:%02d:%02d", dt.day, mon.c_str(), yy,
                    dt.hour, dt.minute, dt.second);
      break;
    case 10:
      std::snprintf(text, sizeof text, "%02d-%02d-%02d (%02d:%02d)", dt.month, dt.day, yy, dt.hour,
                    dt.minute);
      break;
    case 11:
      std::snprintf(text, sizeof text, "%02d-%02d-%04d,%02d:%02d:%02d", dt.month, dt.day, dt.year,
                    dt.hour, dt.minute, dt.second);
      break;
    case 12:
      std::snprintf(text, sizeof text, "%02d/%02d/%02d.%02d:%02d:%02d", dt.month, dt.day, yy,
                    dt.hour, dt.minute, dt.second);
      break;
    default:
      return "BAD DATE FORMAT";
  }
  return text;
}

std::uint32_t ClockTicks() {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - kProgramStart;
  // Wraps like any 32-bit counter, after about seven years of running.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed.count() * kTicksPerSecond));
}

}  // namespace poread::platform
