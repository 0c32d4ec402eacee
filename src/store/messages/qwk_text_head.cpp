/*
 * Splits the control lines at the top of a QWK message from its text, and turns UTF-8 text into
 * code page 437 cells. ReadQwkTextHead walks the text with LineAt, lets Classify judge each line
 * and stops at the first that is no control line; ApplyQwkTextHead then copies the values found
 * into a header. UTF-8 text has to pass through Utf8TextCells first and be read with LF as its
 * line-end byte, and body_start then counts cells, not the original bytes.
 */
#include "store/messages/qwk_text_head.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/text/cp437.h"
#include "platform/text/text.h"
#include "store/messages/message_decoder.h"

namespace poread::store {
namespace {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kSoftLineEnd = 0x8D;
constexpr char kKludgeStart = '\x01';
// The longest name of an @-kludge.
constexpr std::size_t kMaxKludgeName = 20;

std::string_view View(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One line of the text: where it starts, how long it is, where the next one starts.
struct Line {
  std::string_view text;
  std::size_t next = 0;
};

// Gives nothing once `at` reaches the end, which ends the caller's loop. Otherwise `next` lies
// beyond `at`, even for an empty line, so the walk always advances.
std::optional<Line> LineAt(std::string_view text, std::size_t at, std::uint8_t line_end_char) {
  if (at >= text.size()) return std::nullopt;
  // In converted text (LF as the line-end byte) every other byte is a character.
  const bool cells = line_end_char == kLf;
  std::size_t end = at;
  while (end < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[end]);
    if (b == kLf || b == kCr || b == 0 || (!cells && (b == line_end_char || b == kSoftLineEnd))) {
      break;
    }
    ++end;
  }
  Line line{text.substr(at, end - at), end};
  if (end < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[end]);
    line.next = end + 1;
    // CR LF is one line end: in "A\r\nB" the first line ends at 1 and the next starts at 3, with
    // no empty line between.
    if (b == kCr && line.next < text.size() && text[line.next] == '\n') ++line.next;
    if (b == 0) line.next = text.size();  // a NUL ends the text
  }
  return line;
}

enum class Kind { kNone, kQwke, kAtKludge };

struct Control {
  Kind kind = Kind::kNone;
  std::string_view key;
  std::string_view value;
};

Control Classify(std::string_view line) {
  // A line holding a kludge byte is no control line of this kind.
  if (line.find(kKludgeStart) != std::string_view::npos) return {};
  // The key is what stands before the first colon, untrimmed, so "To : Bob" is text, while "@TZ:
  // 412c" gives the key "TZ" and the value "412c".
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view key = line.substr(0, colon);
  const std::string_view value = platform::TrimBlanksAndTabs(line.substr(colon + 1));
  if (platform::EqualNoCase(key, "To") || platform::EqualNoCase(key, "From") ||
      platform::EqualNoCase(key, "Subject")) {
    return {Kind::kQwke, key, value};
  }
  if (key.size() >= 2 && key.size() <= kMaxKludgeName + 1 && key.front() == '@' &&
      std::all_of(key.begin() + 1, key.end(), [](char c) {
        // Cells above 127 are negative where char is signed, and isalnum is undefined for such
        // values, hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
      })) {
    return {Kind::kAtKludge, key.substr(1), value};
  }
  return {};
}

std::string KludgeLine(std::string_view text) {
  std::string line(1, kKludgeStart);
  // Byte 1 takes one of the kMaxLineLength places. Only this copy is cut; the values in
  // QwkTextHead come from the whole line.
  line.append(text.substr(0, std::min(text.size(), kMaxLineLength - 1)));
  return line;
}

}  // namespace

QwkTextHead ReadQwkTextHead(std::span<const std::uint8_t> bytes, std::uint8_t line_end_char) {
  QwkTextHead head;
  const std::string_view text = View(bytes);
  std::size_t at = 0;
  bool any = false;
  while (const auto line = LineAt(text, at, line_end_char)) {
    const Control c = Classify(line->text);
    if (c.kind == Kind::kNone) {
      // Without a control line before it, a blank line belongs to the text and body_start stays 0.
      if (any && platform::TrimBlanksAndTabs(line->text).empty()) at = line->next;
      break;
    }
    any = true;
    at = line->next;
    if (c.kind == Kind::kQwke) {
      std::string value(c.value);
      if (platform::EqualNoCase(c.key, "To")) {
        head.To = std::move(value);
      } else if (platform::EqualNoCase(c.key, "From")) {
        head.From = std::move(value);
      } else {
        head.Subject = std::move(value);
      }
      head.kludge_lines.push_back(KludgeLine(line->text));
      head.from_at_kludge.push_back(false);
    } else {
      if (platform::EqualNoCase(c.key, "MSGID")) head.MsgId = std::string(c.value);
      if (platform::EqualNoCase(c.key, "REPLY")) head.Reply = std::string(c.value);
      head.kludge_lines.push_back(KludgeLine(line->text.substr(1)));
      head.from_at_kludge.push_back(true);
    }
  }
  head.body_start = std::min(at, text.size());
  return head;
}

void ApplyQwkTextHead(const QwkTextHead& head, MsgHeader& header) {
  auto put = [](std::string& field, const std::string& value, std::size_t capacity) {
    // An empty value leaves the block's text in place. That also holds when a later empty "To:"
    // has replaced an earlier full one.
    if (!value.empty()) field = value.substr(0, std::min(value.size(), capacity));
  };
  put(header.To, head.To, kToCapacity);
  put(header.From, head.From, kFromCapacity);
  put(header.Subject, head.Subject, kSubjectCapacity);
}

std::vector<std::uint8_t> Utf8TextCells(std::span<const std::uint8_t> bytes,
                                        std::uint8_t line_end_char) {
  const std::string_view text = View(bytes);
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Decoding comes before the line-end test because a line-end byte such as 0xE3 can also begin
    // a three-byte character. In E3 48 it begins none, so it becomes LF and "H" follows.
    if (const auto cp = platform::NextUtf8(text, pos)) {
      if (*cp == '\r') {
        if (pos < text.size() && text[pos] == '\n') ++pos;
        out.push_back(kLf);
      } else {
        out.push_back(platform::Cp437Cell(*cp));
      }
      continue;
    }
    const auto b = static_cast<std::uint8_t>(text[pos++]);
    out.push_back(b == line_end_char || b == kSoftLineEnd ? kLf : b);
  }
  return out;
}

bool IsUtf8Bytes(std::span<const std::uint8_t> text) {
  return platform::IsUtf8Text(View(text));
}

}  // namespace poread::store
