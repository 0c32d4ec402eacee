/*
 * Recognises the colour and escape codes embedded in texts, so that widths and line breaks count
 * the characters shown. DisplayCodeLength is the common test: VisibleWidth and WrapVisibleSpans
 * step over whatever length it reports and treat 0 as one visible character. Spans refer to
 * positions in the original text and keep the codes inside them.
 */
#include "platform/text/display_codes.h"

#include <algorithm>

namespace poread::platform {

bool IsEscapeCommand(char c) {
  return std::string_view("ABCDHfJKmsu").find(c) != std::string_view::npos;
}

std::optional<std::uint8_t> ColourCodeByte(std::string_view text, std::size_t pos) {
  // Both forms are four characters long: "@X1F" and "@1F@" each give 0x1F. The X form is tested
  // first, so "@X1@" is no code.
  if (pos + 3 >= text.size() || text[pos] != '@') return std::nullopt;
  std::size_t digits = 0;
  if (text[pos + 1] == 'X') {
    digits = pos + 2;
  } else if (text[pos + 3] == '@') {
    digits = pos + 1;
  } else {
    return std::nullopt;
  }
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const int high = hex(text[digits]);
  const int low = hex(text[digits + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high * 16 + low);
}

std::size_t DisplayCodeLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const char c = text[pos];
  if (c == '\x1b' || (c == '`' && pos + 1 < text.size() && text[pos + 1] == '[')) {
    // A sequence holds at most this many characters between its start and its command.
    constexpr std::size_t kMaxSequence = 256;
    for (std::size_t end = pos + 1; end < text.size(); ++end) {
      // Without a command in reach, the start character alone is hidden and the rest is read as
      // text.
      if (end - pos > kMaxSequence) return 1;
      if (IsEscapeCommand(text[end])) return end - pos + 1;
    }
    // A sequence the text ends in the middle of hides all that is left.
    return text.size() - pos;
  }
  return ColourCodeByte(text, pos) ? 4 : 0;
}

std::size_t VisibleWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t code = DisplayCodeLength(text, i)) {
      i += code;
    } else {
      ++width;
      ++i;
    }
  }
  return width;
}

std::vector<TextSpan> WrapVisibleSpans(std::string_view text, std::size_t width) {
  // A width of 0 would break before each character without advancing.
  width = std::max<std::size_t>(width, 1);
  std::vector<TextSpan> spans;
  std::size_t start = 0;
  std::size_t shown = 0;                       // characters shown on the line so far
  std::size_t blank = std::string_view::npos;  // its last blank after its first character
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t code = DisplayCodeLength(text, i)) {
      i += code;
      continue;
    }
    if (shown == width) {
      if (text[i] == ' ') {
        // A blank just past the width is the break itself.
        spans.push_back(TextSpan{start, i - start});
        start = ++i;
        shown = 0;
        blank = std::string_view::npos;
        continue;
      }
      // "the quick fox" at width 7 fills up at the c; the line becomes {0, 3} and "qui" moves on,
      // so shown restarts at 3.
      if (blank != std::string_view::npos) {
        spans.push_back(TextSpan{start, blank - start});
        start = blank + 1;
        shown = VisibleWidth(text.substr(start, i - start));
      } else {
        spans.push_back(TextSpan{start, i - start});
        start = i;
        shown = 0;
      }
      blank = std::string_view::npos;
    }
    if (text[i] == ' ' && i > start) blank = i;
    ++shown;
    ++i;
  }
  // Empty text still yields one empty span.
  if (start < text.size() || spans.empty()) spans.push_back(TextSpan{start, text.size() - start});
  return spans;
}

}  // namespace poread::platform
