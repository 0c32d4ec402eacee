/*
 * Fills prepared lines with the names and dates of a MacroContext. The long ExpandMacros cuts the
 * line, turns the stored message date into a DateTime, then runs ReplaceAll once per macro over
 * the same string, names first and dates after, and cuts the result. The short overload supplies
 * the current time. The formatting helpers build each value as plain text, and nothing is kept
 * between calls.
 */
#include "outbound/macros/text_macros.h"

#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/text/text.h"
#include "store/messages/message_header.h"

namespace poread::outbound {
namespace {

// The n-th (0-based) blank-separated word of `name`, empty when it has fewer words.
std::string Word(std::string_view name, std::size_t n) {
  const std::vector<std::string> words = platform::SplitAtBlanks(name);
  return n < words.size() ? words[n] : std::string();
}

std::string Month(int month) {
  return std::string(store::MonthName(month).substr(0, 3));
}

std::string DayMonthYear(const platform::DateTime& dt) {
  return std::to_string(dt.day) + " " + Month(dt.month) + " " + std::to_string(dt.year % 100);
}

std::string Time24(const platform::DateTime& dt) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour % 100, dt.minute % 100, dt.second % 100);
  return buf;
}

std::string Time12(const platform::DateTime& dt) {
  // The marker must be taken before the hour is changed: 0 gives 12am, 12 stays 12pm, 13 becomes
  // 01pm.
  int hour = dt.hour % 24;
  const char* marker = hour < 12 ? "am" : "pm";
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d%s", hour, dt.minute % 100, marker);
  return buf;
}

// Replaces every `macro` in `line`, never searching inserted text again.
void ReplaceAll(std::string& line, std::string_view macro, const std::string& value) {
  // `macro` must not be empty, or the search would never run out of matches. With an empty `value`
  // the position stays put, so pieces joined by the removal are not matched: "@U@UL@L@" without a
  // second word ends as "@UL@".
  std::size_t pos = 0;
  while ((pos = line.find(macro, pos)) != std::string::npos) {
    line.replace(pos, macro.size(), value);
    pos += value.size();
  }
}

}  // namespace

// Swapping the halves is its own inverse, so one function serves both directions: 0x1C215A00
// becomes 0x5A001C21 and the other way round.
std::uint32_t StoredDateOrder(std::uint32_t packed) {
  return (packed << 16) | (packed >> 16);
}

std::string ExpandMacros(std::string_view line, const MacroContext& c,
                         const platform::DateTime& now) {
  std::string out = platform::Cut(line, kMacroInputLimit);
  if (out.find('@') == std::string::npos) return platform::Cut(out, kMacroOutputLimit);
  const platform::DateTime msg = platform::UnpackDosDateTime(StoredDateOrder(c.MsgDate));

  struct NameMacros {
    const char* full;
    const char* first;
    const char* second;
    const std::string& name;
  };
  const std::array<NameMacros, 7> names = {{
      {"@UN@", "@UF@", "@UL@", c.UserName},
      {"@HN@", "@HF@", "@HL@", c.Alias},
      {"@SN@", "@SF@", "@SL@", c.SysopName},
      {"@TN@", "@TF@", "@TL@", c.ToName},
      {"@FN@", "@FF@", "@FL@", c.FromName},
      {"@AN@", "@AF@", "@AL@", c.AuthorName},
      {"@RN@", "@RF@", "@RL@", c.RecipientName},
  }};
  for (const NameMacros& n : names) {
    ReplaceAll(out, n.full, n.name);
    ReplaceAll(out, n.first, Word(n.name, 0));
    ReplaceAll(out, n.second, Word(n.name, 1));
  }
  ReplaceAll(out, "@D@", DayMonthYear(msg));
  ReplaceAll(out, "@DD@", std::to_string(msg.day));
  ReplaceAll(out, "@DY@", std::to_string(msg.year % 100));
  ReplaceAll(out, "@DM@", Month(msg.month));
  ReplaceAll(out, "@T@", Time24(msg));
  ReplaceAll(out, "@TA@", Time12(msg));
  ReplaceAll(out, "@C@", DayMonthYear(now));
  ReplaceAll(out, "@CD@", std::to_string(now.day));
  ReplaceAll(out, "@CY@", std::to_string(now.year % 100));
  ReplaceAll(out, "@CM@", Month(now.month));
  ReplaceAll(out, "@CT@", Time24(now));
  ReplaceAll(out, "@CA@", Time12(now));
  return platform::Cut(out, kMacroOutputLimit);
}

std::string ExpandMacros(std::string_view line, const MacroContext& context) {
  return ExpandMacros(line, context, platform::Now());
}

std::string BackslashNToLineBreaks(std::string_view text) {
  std::string out(text);
  // The pattern is a real backslash and the letter n, so "C:\new" also breaks after the colon.
  ReplaceAll(out, "\\n", "\r\n");
  return out;
}

}  // namespace poread::outbound
