/*
 * Converts message headers between the fixed-size stored record, the QWK header block and the
 * MsgHeader used in memory. The stored form is read and written by a pair of functions that share
 * one layout and must change together. A QWK block is first split into text fields by
 * UnpackQwkHeader, and ConvertQwkHeader then parses them into numbers, attributes and a packed
 * date. Parsing is lenient: unreadable numbers and date parts become 0 instead of failing. The
 * date text that ConvertQwkHeader builds has the column layout that DateWrittenFromText reads.
 */
#include "store/messages/message_header.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/data/byte_io.h"
#include "platform/os/dos_time.h"
#include "platform/text/text.h"

namespace poread::store {
namespace {

// Indexed by month number, with 1 as January. The entries at 0 and 13 stand for no valid month,
// and MonthName uses the last one for numbers out of range.
constexpr std::array<std::string_view, 14> kMonthNames = {
    "Bug",  "January", "February",  "March",   "April",    "May",      "June",
    "July", "August",  "September", "October", "November", "December", "Bug"};

// Stored header field offsets and widths.
constexpr std::size_t kFromAt = 0, kFromWidth = 36;
// The text fields lie back to back: each offset is the previous offset plus its width, and the
// date text ends at 164, where the numeric fields begin.
constexpr std::size_t kToAt = 36, kToWidth = 36;
constexpr std::size_t kSubjectAt = 72, kSubjectWidth = 72;
constexpr std::size_t kDateTextAt = 144, kDateTextWidth = 20;

// Text of a zero-terminated field, cut to its capacity.
std::string ZeroText(std::span<const std::uint8_t> rec, std::size_t at, std::size_t width,
                     std::size_t capacity) {
  auto field = rec.subspan(at, width);
  // A field without a zero byte is taken over its full width and then cut to the capacity.
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  std::size_t len = std::min(static_cast<std::size_t>(end - field.begin()), capacity);
  return std::string(reinterpret_cast<const char*>(field.data()), len);
}

void PutZeroText(std::span<std::uint8_t> rec, std::size_t at, std::size_t capacity,
                 std::string_view text) {
  // No terminator is written, so the record must be zeroed beforehand for a short text to end
  // properly.
  std::size_t len = std::min(text.size(), capacity);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), len, rec.begin() + at);
}

// A block field as text with trailing blanks removed.
std::string BlockText(std::span<const std::uint8_t> block, std::size_t at, std::size_t width) {
  // Only the right end is trimmed. Leading blanks stay, and the number parsers remove them later.
  std::string_view raw(reinterpret_cast<const char*>(block.data() + at), width);
  return std::string(platform::TrimBlanksAndNulsRight(raw));
}

// The value of the two characters of `text` at `at` (0-based), digits only, blanks around
// them ignored; 0 when they are not a number.
int TwoDigits(std::string_view text, std::size_t at) {
  // substr throws when the start lies beyond the end, so short texts are caught here. A single
  // character left at the end is still read: " 5", "5 " and a final "5" all give 5, while "1-"
  // gives 0.
  if (at >= text.size()) return 0;
  std::string_view part = platform::TrimBlanksAndNuls(text.substr(at, 2));
  if (part.empty()) return 0;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The month number of a three-letter month text (0 when it names none).
int MonthFromText(std::string_view text) {
  for (int m = 0; m < static_cast<int>(kMonthNames.size()); ++m) {
    // The text must be exactly the first three letters, in any case. "Bug" matches at index 0,
    // which is the same result as no match.
    if (platform::EqualNoCase(kMonthNames[static_cast<std::size_t>(m)].substr(0, 3), text))
      return m;
  }
  return 0;
}

// The stored header keeps a packed date with the date in the low word and the time in
// the high word; in memory the date is in the high word, as everywhere else.
std::uint32_t SwapWords(std::uint32_t packed) {
  // The swap is its own inverse, so decoding and encoding share it: 0x12345678 becomes 0x56781234
  // and back again. 0 stays 0, which FillDateWritten relies on.
  return (packed << 16) | (packed >> 16);
}

std::uint32_t Pack(int year, int month, int day, int hour, int minute, int second) {
  return platform::PackDosDateTime(platform::DateTime{year, month, day, hour, minute, second});
}

}  // namespace

MsgHeader DecodeStoredHeader(std::span<const std::uint8_t, kStoredHeaderSize> bytes) {
  MsgHeader h;
  h.From = ZeroText(bytes, kFromAt, kFromWidth, kFromCapacity);
  h.To = ZeroText(bytes, kToAt, kToWidth, kToCapacity);
  h.Subject = ZeroText(bytes, kSubjectAt, kSubjectWidth, kSubjectCapacity);
  h.DateText = ZeroText(bytes, kDateTextAt, kDateTextWidth, kDateTextCapacity);
  // The address words do not follow a regular pattern: destination zone and node come first, then
  // origin node, zone and net, then destination net. Keep each offset as it is here and in
  // EncodeStoredHeader.
  h.DestZone = platform::GetU16(bytes, 164);
  h.DestNode = platform::GetU16(bytes, 166);
  h.OrigNode = platform::GetU16(bytes, 168);
  h.OrigZone = platform::GetU16(bytes, 170);
  h.OrigNet = platform::GetU16(bytes, 172);
  h.DestNet = platform::GetU16(bytes, 174);
  h.DateWritten = SwapWords(platform::GetU32(bytes, 176));
  h.DateArrived = SwapWords(platform::GetU32(bytes, 180));
  h.ReplyTo = platform::GetU16(bytes, 184);
  h.Attribute = platform::GetU16(bytes, 186);
  h.NextReply = platform::GetU16(bytes, 188);
  return h;
}

std::array<std::uint8_t, kStoredHeaderSize> EncodeStoredHeader(const MsgHeader& header) {
  // Starts as all zeros, which supplies the terminators and padding that PutZeroText leaves out.
  std::array<std::uint8_t, kStoredHeaderSize> out{};
  PutZeroText(out, kFromAt, kFromCapacity, header.From);
  PutZeroText(out, kToAt, kToCapacity, header.To);
  PutZeroText(out, kSubjectAt, kSubjectCapacity, header.Subject);
  PutZeroText(out, kDateTextAt, kDateTextCapacity, header.DateText);
  platform::SetU16(out, 164, header.DestZone);
  platform::SetU16(out, 166, header.DestNode);
  platform::SetU16(out, 168, header.OrigNode);
  platform::SetU16(out, 170, header.OrigZone);
  platform::SetU16(out, 172, header.OrigNet);
  platform::SetU16(out, 174, header.DestNet);
  platform::SetU32(out, 176, SwapWords(header.DateWritten));
  platform::SetU32(out, 180, SwapWords(header.DateArrived));
  platform::SetU16(out, 184, header.ReplyTo);
  platform::SetU16(out, 186, header.Attribute);
  platform::SetU16(out, 188, header.NextReply);
  return out;
}

// The fields cover the 128 bytes without gaps. Message number, reference and block count are kept
// as text here and parsed only where they are needed, so a malformed number does not fail the
// unpacking.
QwkHeaderRec UnpackQwkHeader(std::span<const std::uint8_t, kQwkBlockSize> block) {
  QwkHeaderRec r;
  r.Status = static_cast<char>(block[0]);
  r.Number = BlockText(block, 1, 7);
  r.Date = BlockText(block, 8, 8);
  r.Time = BlockText(block, 16, 5);
  r.To = BlockText(block, 21, 25);
  r.From = BlockText(block, 46, 25);
  r.Subject = BlockText(block, 71, 25);
  r.Password = BlockText(block, 96, 12);
  r.Reference = BlockText(block, 108, 8);
  r.Blocks = BlockText(block, 116, 6);
  r.Active = block[122];
  r.Conference = platform::GetU16(block, 123);
  r.LogicalNumber = platform::GetU16(block, 125);
  r.NetTag = block[127];
  return r;
}

bool IsQwkEndBlock(std::span<const std::uint8_t, kQwkBlockSize> block) {
  return block[0] == 0xFF && block[kQwkBlockSize - 1] == 0xFF;
}

// Blanks and NULs around the number and one leading sign are accepted. A sign alone, an empty text
// or any other character gives no value, so "- 5" is refused because of its inner blank.
std::optional<std::int32_t> DecimalValue(std::string_view text) {
  text = platform::TrimBlanksAndNuls(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // One more than the largest int32 is let through so that "-2147483648" can be read; the range
    // check below refuses the same digits without the minus. Stopping here also keeps a long run
    // of digits from overflowing the 64-bit value.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t QwkMessageNumber(const QwkHeaderRec& rec) {
  return DecimalValue(rec.Number).value_or(0);
}

std::int32_t QwkBlockCount(const QwkHeaderRec& rec) {
  // An unreadable or negative count becomes 0, so callers never get a negative number of blocks.
  return std::max(DecimalValue(rec.Blocks).value_or(0), 0);
}

std::uint16_t QwkStatusAttribute(char status) {
  std::uint16_t attr = 0;
  // The two tests overlap on purpose of the result: an apostrophe or "+" sets both bits, "*" and
  // "~" only atPrivate, "#" and "^" only atReceived, and other characters neither.
  if (status == '\'' || status == '*' || status == '+' || status == '~') attr |= atPrivate;
  if (status == '#' || status == '\'' || status == '+' || status == '^') attr |= atReceived;
  return attr;
}

MsgHeader ConvertQwkHeader(const QwkHeaderRec& rec) {
  MsgHeader h;
  h.To = platform::Cut(rec.To, kToCapacity);
  h.From = platform::Cut(rec.From, kFromCapacity);
  std::string subject = rec.Subject;
  // Only the first "(R)" is replaced, wherever it stands: "(R)Hello" becomes "Re: Hello". The text
  // grows by one character, hence the length test and the cut that follows.
  if (auto at = subject.find("(R)"); at != std::string::npos && subject.size() + 1 <= 255) {
    subject.replace(at, 3, "Re: ");
  }
  h.Subject = platform::Cut(subject, kSubjectCapacity);
  std::int32_t reference = DecimalValue(rec.Reference).value_or(0);
  // A reference that does not fit 16 bits becomes 0 instead of wrapping: 70000 would otherwise
  // turn into 4464 and point to another message.
  h.ReplyTo = reference >= 0 && reference <= 0xFFFF ? static_cast<std::uint16_t>(reference) : 0;
  h.Attribute = QwkStatusAttribute(rec.Status);

  // The date is read by position as month, day, year, with any separators: "03-15-24" gives month
  // 3, day 15, year 24.
  const int month = TwoDigits(rec.Date, 0);
  const int day = TwoDigits(rec.Date, 3);
  const int yy = TwoDigits(rec.Date, 6);
  const int hour = TwoDigits(rec.Time, 0);
  const int minute = TwoDigits(rec.Time, 3);
  h.DateWritten = Pack(FullYear(yy), month, day, hour, minute, 0);
  // The block has a single date, so it serves as the arrival date too.
  h.DateArrived = h.DateWritten;
  char text[32];
  // "03-15-24" and "14:30" give "15 Mar 24  14:30:00". A month outside 1..12 shows as "Bug". The
  // seconds are fixed at 00 because only hours and minutes are read.
  std::snprintf(text, sizeof text, "%02d %.3s %02d  %02d:%02d:00", day, MonthName(month).data(), yy,
                hour, minute);
  h.DateText = platform::Cut(text, kDateTextCapacity);
  return h;
}

int FullYear(int two_digit_year) {
  // The split at 80 follows the DOS date range, which starts in 1980: 80 gives 1980 and 79 gives
  // 2079.
  return two_digit_year < 80 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

std::string_view MonthName(int month) {
  if (month < 1 || month > 12) return kMonthNames[13];
  return kMonthNames[static_cast<std::size_t>(month)];
}

std::uint32_t DateWrittenFromText(std::string_view date_text) {
  // A blank text gives 0, the value that stands for no date, instead of a date packed from zero
  // parts.
  if (platform::TrimBlanksAndNuls(date_text).empty()) return 0;
  const int day = TwoDigits(date_text, 0);
  const int month = date_text.size() > 3 ? MonthFromText(date_text.substr(3, 3)) : 0;
  const int yy = TwoDigits(date_text, 7);
  // The time is looked for from column 10 on, after any blanks, so one or several blanks after the
  // year work alike. In "15 Mar 24  14:30:00" the rest becomes "14:30:00", with its parts at 0, 3
  // and 6.
  std::string_view rest = date_text.size() > 10 ? date_text.substr(10) : std::string_view{};
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const int hour = TwoDigits(rest, 0);
  const int minute = TwoDigits(rest, 3);
  const int second = TwoDigits(rest, 6);
  return Pack(FullYear(yy), month, day, hour, minute, second);
}

void FillDateWritten(MsgHeader& header) {
  // A date already present wins; the text is only a fallback.
  if (header.DateWritten == 0) header.DateWritten = DateWrittenFromText(header.DateText);
}

std::string SortText(std::uint32_t packed) {
  const platform::DateTime dt = platform::UnpackDosDateTime(packed);
  char text[16];
  // Six two-digit fields from year down to second: 15 March 2024, 14:30:00 gives "240315143000".
  // The fixed width makes text order follow date order within one century.
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", dt.year % 100, dt.month, dt.day,
                dt.hour, dt.minute, dt.second);
  return text;
}

}  // namespace poread::store
