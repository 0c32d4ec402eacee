/*
 * Reads HEADERS.DAT, a text file of sections named by byte offset, into a map from 128-byte record
 * number to long header fields. Bytes pass through a line splitter to a reader that collects the
 * sections in file order. Only when all of them are known is the number base of their names chosen
 * and sections for the same block merged. The results then lengthen the fields of a decoded
 * header, and the Utf8 keys found on the way decide how the header's own texts are converted. A
 * separate pass rewrites section names when message blocks move.
 */
#include "store/messages/qwk_long_headers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"
#include "platform/text/cp437.h"
#include "platform/text/text.h"

namespace poread::store {
namespace {

// Lines longer than this keep their start (a value keeps kLongValueCapacity anyway).
constexpr std::size_t kLineLimit = 1024;
// HEADERS.DAT is read in pieces of this size.
constexpr std::size_t kReadChunk = 1 << 20;
// A section name longer than this is no offset of a packet.
constexpr std::size_t kMaxNameDigits = 15;
// Width of a QWK header's text fields: a field this long may have been cut.
constexpr std::size_t kQwkFieldWidth = 25;

std::optional<std::uint64_t> NameValue(std::string_view name, int base) {
  // At most 15 digits are taken, so even in base 16 the value stays below 2^60 and the sum cannot
  // overflow.
  if (name.empty() || name.size() > kMaxNameDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : name) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    // Letters leave the digit at -1 when the base is 10, so "1a0" has no decimal value.
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The block a section name stands for in `base`; empty when it is no whole block of the
// packet (below `block_limit` when that is not 0).
std::optional<std::int32_t> SectionBlock(std::string_view name, int base,
                                         std::int64_t block_limit) {
  const auto offset = NameValue(name, base);
  // An offset must fall on a block boundary. "180" read as hexadecimal is 384, which is block 3;
  // read as decimal it is no multiple of 128 and gives nothing.
  if (!offset || *offset % kQwkBlockSize != 0) return std::nullopt;
  const std::uint64_t block = *offset / kQwkBlockSize;
  // Without a limit from the caller, the block must still fit the signed 32-bit result.
  const std::uint64_t limit =
      block_limit > 0 ? static_cast<std::uint64_t>(block_limit) : 0x7FFFFFFF;
  if (block >= limit) return std::nullopt;
  return static_cast<std::int32_t>(block);
}

bool IsTrue(std::string_view value) {
  return platform::EqualNoCase(value, "true") || platform::EqualNoCase(value, "yes") ||
         value == "1";
}

// WhenWritten: the date as packed DOS date and time, and the zone text.
void ReadWhenWritten(std::string_view value, QwkLongHeader& h) {
  std::string digits;
  std::size_t i = 0;
  // Collects up to 14 digits, yyyymmddhhmmss, passing over a T between date and time. Afterwards i
  // stands just behind the last character taken, which is where the zone text begins: for
  // "20210305140709-0500" that is position 14, at the minus sign.
  for (; i < value.size() && digits.size() < 14; ++i) {
    const char c = value[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c == 'T' && digits.size() == 8) {
      continue;
    } else {
      break;
    }
  }
  // Twelve digits reach to the minute. The seconds may be missing, and part() then gives 0 for
  // them.
  if (digits.size() < 12) return;
  auto part = [&digits](std::size_t at, std::size_t n) {
    return at + n <= digits.size() ? std::stoi(digits.substr(at, n)) : 0;
  };
  const platform::DateTime dt{part(0, 4), part(4, 2),  part(6, 2),
                              part(8, 2), part(10, 2), part(12, 2)};
  // The packed DOS form can only hold the years 1980 to 2107. A date refused here leaves
  // DateWritten and TimeZone as the caller cleared them.
  if (dt.year < 1980 || dt.year > 2107 || dt.month < 1 || dt.month > 12 || dt.day < 1 ||
      dt.day > 31 || dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
    return;
  }
  h.DateWritten = platform::PackDosDateTime(dt);
  // The zone: an ISO offset right after the time, and/or the producer's zone word.
  std::string_view rest = value.substr(i);
  std::string zone;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-' || rest.front() == 'Z')) {
    // n counts the sign as well, so at most four digits follow it, as in "-0500".
    std::size_t n = 1;
    while (n < rest.size() && n < 5 && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
    zone = std::string(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  rest = platform::TrimFileLine(rest);
  // A zone word is exactly four hexadecimal digits. It is used only when no ISO offset came before
  // it, and "41e0" is stored as "0x41E0".
  const bool zone_word = rest.size() == 4 && std::all_of(rest.begin(), rest.end(), [](char c) {
                           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                         });
  if (zone.empty() && zone_word) {
    zone = "0x" + platform::AsciiUpper(rest);
  }
  h.TimeZone = zone;
}

// Bits of the keys a section gave, so a repeated section adds to the first.
enum Given : std::uint16_t {
  // The values alone could not tell a key that was absent from one that said false or held an
  // unusable date, and Merge needs that difference.
  kGivenSubject = 1,
  kGivenTo = 2,
  kGivenFrom = 4,
  kGivenMessageId = 8,
  kGivenInReplyTo = 16,
  kGivenWhen = 32,
  kGivenUtf8 = 64,
  kGivenConference = 128,
};

struct Section {
  // Kept as text, because the base it is written in is known only after the whole file has been
  // read.
  std::string name;
  QwkLongHeader header;
  std::uint16_t given = 0;
};

// For a key given in both sections the later value wins; keys the later section lacks keep their
// earlier value.
void Merge(QwkLongHeader& into, const Section& from) {
  const QwkLongHeader& h = from.header;
  if ((from.given & kGivenSubject) != 0) into.Subject = h.Subject;
  if ((from.given & kGivenTo) != 0) into.To = h.To;
  if ((from.given & kGivenFrom) != 0) into.From = h.From;
  if ((from.given & kGivenMessageId) != 0) into.MessageId = h.MessageId;
  if ((from.given & kGivenInReplyTo) != 0) into.InReplyTo = h.InReplyTo;
  if ((from.given & kGivenWhen) != 0) {
    into.DateWritten = h.DateWritten;
    into.TimeZone = h.TimeZone;
  }
  if ((from.given & kGivenUtf8) != 0) {
    into.Utf8 = h.Utf8;
    into.Utf8Said = true;
  }
  if ((from.given & kGivenConference) != 0) into.Conference = h.Conference;
}

// Reads the file line by line into its sections, in file order.
class HeadersReader {
 public:
  void Line(std::string_view line) {
    const std::string_view text = platform::TrimFileLine(line);
    // Any bracketed line opens a new section, even when its name is no offset. Its keys then stay
    // out of the section before it, and ByBlock drops it later.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      sections_.push_back(
          Section{std::string(platform::TrimFileLine(text.substr(1, text.size() - 2))), {}, 0});
      return;
    }
    if (sections_.empty()) return;
    // The first of the two separators splits the line, so the value may contain either: "Subject:
    // a=b" gives the value "a=b".
    const std::size_t separator = text.find_first_of(":=");
    if (separator == std::string_view::npos) return;
    const std::string_view key = platform::TrimFileLine(text.substr(0, separator));
    std::string_view value = platform::TrimFileLine(text.substr(separator + 1));
    // An empty value sets no bit, so it cannot wipe out a text from an earlier section for the
    // same block.
    if (key.empty() || value.empty()) return;
    value = value.substr(0, std::min(value.size(), kLongValueCapacity));
    Section& s = sections_.back();
    QwkLongHeader& h = s.header;
    if (platform::EqualNoCase(key, "Subject")) {
      h.Subject = std::string(value);
      s.given |= kGivenSubject;
    } else if (platform::EqualNoCase(key, "To")) {
      h.To = std::string(value);
      s.given |= kGivenTo;
    } else if (platform::EqualNoCase(key, "Sender") || platform::EqualNoCase(key, "From")) {
      h.From = std::string(value);
      s.given |= kGivenFrom;
    } else if (platform::EqualNoCase(key, "Message-ID")) {
      h.MessageId = std::string(value);
      s.given |= kGivenMessageId;
    } else if (platform::EqualNoCase(key, "In-Reply-To")) {
      h.InReplyTo = std::string(value);
      s.given |= kGivenInReplyTo;
    } else if (platform::EqualNoCase(key, "WhenWritten")) {
      // Cleared first because ReadWhenWritten returns early on a bad date, and values from an
      // earlier WhenWritten line would otherwise remain.
      h.DateWritten = 0;
      h.TimeZone.clear();
      ReadWhenWritten(value, h);
      s.given |= kGivenWhen;
    } else if (platform::EqualNoCase(key, "Utf8")) {
      h.Utf8 = IsTrue(value);
      s.given |= kGivenUtf8;
    } else if (platform::EqualNoCase(key, "Conference")) {
      if (const auto n = DecimalValue(value); n && *n >= 0 && *n <= 0xFFFF) {
        h.Conference = *n;
        s.given |= kGivenConference;
      }
    }
  }

  std::vector<Section>& sections() { return sections_; }

 private:
  std::vector<Section> sections_;
};

// Cuts bytes into lines (ending in LF; a line keeps its first kLineLimit bytes) for the
// reader, however the bytes arrive.
class LineSplitter {
 public:
  // Only a reference is kept, so the reader must outlive the splitter.
  explicit LineSplitter(HeadersReader& reader) : reader_(reader) {}
  void Feed(std::span<const std::uint8_t> bytes) {
    // The unfinished line stays in line_ between calls, so a line that spans two chunks still
    // reaches the reader whole.
    for (const std::uint8_t b : bytes) {
      if (b == '\n') {
        reader_.Line(line_);
        line_.clear();
      } else if (line_.size() < kLineLimit) {
        line_.push_back(static_cast<char>(b));
      }
    }
  }
  // The last line, when the bytes do not end with a line end.
  void Finish() {
    // Needed after the last Feed; without it a final line lacking a line feed would be lost.
    if (!line_.empty()) reader_.Line(line_);
    line_.clear();
  }

 private:
  HeadersReader& reader_;
  std::string line_;
};

// The base the section names are written in (see the top of the header).
int NameBase(const std::vector<Section>& sections, std::int64_t block_limit) {
  std::size_t hex = 0;
  std::size_t decimal = 0;
  for (const Section& s : sections) {
    // One name that is a number only in hexadecimal settles the base for the whole file.
    if (!NameValue(s.name, 10) && NameValue(s.name, 16)) return 16;
    // Otherwise each base is scored by how many names land on a whole block. For "0", "384" and
    // "512" decimal scores 3 and hexadecimal 1, because 0x384 and 0x512 are no multiples of 128. A
    // tie goes to hexadecimal.
    if (SectionBlock(s.name, 16, block_limit)) ++hex;
    if (SectionBlock(s.name, 10, block_limit)) ++decimal;
  }
  return decimal > hex ? 10 : 16;
}

std::unordered_map<std::int32_t, QwkLongHeader> ByBlock(std::vector<Section>& sections,
                                                        std::int64_t block_limit, bool& utf8) {
  std::unordered_map<std::int32_t, QwkLongHeader> by_block;
  const int base = NameBase(sections, block_limit);
  for (Section& s : sections) {
    const auto block = SectionBlock(s.name, base, block_limit);
    // Sections without a single accepted key get no entry, so Find reports such a block as absent.
    if (!block || s.given == 0) continue;
    auto [it, added] = by_block.try_emplace(*block);
    if (added) {
      it->second = std::move(s.header);
      it->second.Utf8Said = (s.given & kGivenUtf8) != 0;
    } else {
      Merge(it->second, s);
    }
    // Only ever raised: one section that says UTF-8 marks the packet as carrying it, which
    // CharsetOf uses for blocks that do not say.
    utf8 = utf8 || it->second.Utf8;
  }
  return by_block;
}

// `long_text` when it begins with `short_text` and is longer, cut to `capacity`.
void Lengthen(std::string& short_text, std::string_view long_text, std::size_t capacity) {
  if (long_text.size() <= short_text.size()) return;
  // An empty field counts as the beginning of any text and so takes the long one.
  if (long_text.substr(0, short_text.size()) != short_text) return;
  short_text = std::string(long_text.substr(0, std::min(long_text.size(), capacity)));
}

std::string Cells(std::string_view text, bool utf8) {
  return utf8 ? platform::Utf8ToCp437Cells(text) : std::string(text);
}

// Text in kCp437 is left alone, kUtf8 is converted outright, and kUtf8IfValid is converted only
// when the check for UTF-8 passes.
void ConvertField(TextCharset charset, std::string& field) {
  if (charset == TextCharset::kCp437) return;
  // A field filled to its width may end in the middle of a character.
  const bool full = field.size() >= kQwkFieldWidth;
  if (charset == TextCharset::kUtf8IfValid) {
    const std::string whole = platform::Utf8ToCp437Cells(field, full);
    std::string_view valid = field;
    if (full) {
      // The field is UTF-8 when all of it but a cut last character is.
      std::size_t pos = 0;
      std::size_t good = 0;
      while (pos < field.size() && platform::NextUtf8(field, pos)) good = pos;
      valid = std::string_view(field).substr(0, good);
    }
    if (!platform::IsUtf8Text(valid)) return;
    field = whole;
    return;
  }
  field = platform::Utf8ToCp437Cells(field, full);
}

}  // namespace

QwkLongHeaders QwkLongHeaders::Parse(std::span<const std::uint8_t> bytes,
                                     std::int64_t block_limit) {
  HeadersReader reader;
  LineSplitter lines(reader);
  lines.Feed(bytes);
  lines.Finish();
  QwkLongHeaders result;
  result.by_block_ = ByBlock(reader.sections(), block_limit, result.carries_utf8_);
  return result;
}

QwkLongHeaders QwkLongHeaders::Load(const std::filesystem::path& work_dir,
                                    std::int64_t block_limit) {
  auto path = platform::FindNoCase(work_dir.empty() ? "." : work_dir, kHeadersDatName);
  // A missing or unopenable file yields an empty object, with which Apply changes nothing.
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  HeadersReader reader;
  LineSplitter lines(reader);
  std::vector<std::uint8_t> chunk(kReadChunk);
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and ends the loop, but its bytes still count, so gcount
    // and not the chunk size sets the length.
    lines.Feed(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(in.gcount())));
  }
  lines.Finish();
  QwkLongHeaders result;
  result.by_block_ = ByBlock(reader.sections(), block_limit, result.carries_utf8_);
  return result;
}

const QwkLongHeader* QwkLongHeaders::Find(std::int32_t bundle_pos) const {
  // The pointer handed out refers into the map, so it must not be kept longer than this object.
  auto it = by_block_.find(bundle_pos);
  return it == by_block_.end() ? nullptr : &it->second;
}

TextCharset QwkLongHeaders::CharsetOf(std::int32_t bundle_pos) const {
  // The block's own Utf8 key decides first. Without one, the text is tested for UTF-8 if some
  // section of the packet declared it, and taken as CP437 if none did.
  if (const QwkLongHeader* h = Find(bundle_pos); h != nullptr && h->Utf8Said) {
    return h->Utf8 ? TextCharset::kUtf8 : TextCharset::kCp437;
  }
  return carries_utf8_ ? TextCharset::kUtf8IfValid : TextCharset::kCp437;
}

std::vector<std::uint8_t> MoveHeaderSections(
    std::span<const std::uint8_t> bytes,
    const std::function<std::optional<std::int32_t>(std::int32_t old_block)>& new_block) {
  // The section names: hexadecimal or decimal byte offsets, decided as on reading.
  std::vector<Section> names;
  // This first pass only gathers the names, since the base depends on all of them and must be
  // known before one is rewritten.
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t to = at;
    while (to < bytes.size() && bytes[to] != '\n') ++to;
    const std::string_view text = platform::TrimFileLine(
        std::string_view(reinterpret_cast<const char*>(bytes.data() + at), to - at));
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      names.push_back(Section{std::string(text.substr(1, text.size() - 2)), {}, 0});
    }
    at = to < bytes.size() ? to + 1 : to;
  }
  const int base = NameBase(names, 0);
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  // True at the start, so lines ahead of the first section are copied.
  bool keep = true;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t to = from;
    while (to < bytes.size() && bytes[to] != '\n') ++to;
    const std::size_t end = to < bytes.size() ? to + 1 : to;  // with its line feed
    const std::string_view line(reinterpret_cast<const char*>(bytes.data() + from), to - from);
    const std::string_view text = platform::TrimFileLine(line);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      if (const auto block = SectionBlock(text.substr(1, text.size() - 2), base, 0)) {
        const std::optional<std::int32_t> moved = new_block(*block);
        // An empty answer from new_block drops the section line and everything below it up to the
        // next section.
        keep = moved.has_value();
        if (keep) {
          char name[24];
          // Written in the base the file already uses, or a later reading could mistake the
          // offsets. A block moved to 3 becomes "[180]" in hexadecimal and "[384]" in decimal.
          std::snprintf(name, sizeof name, base == 16 ? "[%x]" : "[%u]",
                        static_cast<unsigned>(*moved) * static_cast<unsigned>(kQwkBlockSize));
          out.insert(out.end(), name, name + std::strlen(name));
          // The line end as it was.
          out.insert(out.end(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + line.find(']') + 1),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
        from = end;
        continue;
      }
      // A bracketed line that names no block is kept with its lines, even right after a dropped
      // section.
      keep = true;
    }
    if (keep) {
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    from = end;
  }
  return out;
}

void QwkLongHeaders::Apply(std::int32_t bundle_pos, MsgHeader& header) const {
  const QwkLongHeader* entry = Find(bundle_pos);
  if (entry == nullptr) return;
  std::string subject = Cells(entry->Subject, entry->Utf8);
  // ConvertQwkHeader makes the same replacement in the short subject. Without it here, "(R)Hello"
  // would not begin with "Re: Hello" and Lengthen would refuse it. The text grows by one
  // character, hence the size test.
  if (auto at = subject.find("(R)"); at != std::string::npos && subject.size() + 1 <= 255) {
    subject.replace(at, 3, "Re: ");
  }
  Lengthen(header.Subject, subject, kSubjectCapacity);
  Lengthen(header.To, Cells(entry->To, entry->Utf8), kToCapacity);
  Lengthen(header.From, Cells(entry->From, entry->Utf8), kFromCapacity);
  // The block holds the date to the minute; WhenWritten adds the seconds when it names
  // the same minute (a zone apart, it names the writer's clock, and the block's stays).
  if (entry->DateWritten != 0 && (entry->DateWritten & ~0x1Fu) == (header.DateWritten & ~0x1Fu)) {
    // The five low bits masked out of the comparison hold the seconds in steps of two.
    header.DateWritten = entry->DateWritten;
    const platform::DateTime dt = platform::UnpackDosDateTime(entry->DateWritten);
    char text[32];
    // The precision of 3 shortens the month name and also bounds the read, as a string_view need
    // not end in a zero byte. A result like "05 Mar 21  14:07:08" fills the 19 characters exactly.
    std::snprintf(text, sizeof text, "%02d %.3s %02d  %02d:%02d:%02d", dt.day,
                  MonthName(dt.month).data(), dt.year % 100, dt.hour, dt.minute, dt.second);
    header.DateText = std::string(text).substr(0, kDateTextCapacity);
  }
}

// Belongs before Apply, which compares its already converted texts with these fields; run
// afterwards, it could convert a lengthened text a second time.
void ConvertHeaderTexts(TextCharset charset, MsgHeader& header) {
  ConvertField(charset, header.To);
  ConvertField(charset, header.From);
  ConvertField(charset, header.Subject);
}

}  // namespace poread::store
