/*
 * Folds, compares, trims, splits, pads and wraps byte strings, counting one byte as one character.
 * Two 256-entry tables built at compile time drive the code page folding, while the Ascii
 * functions test letter ranges directly and leave bytes from 128 up alone. Trimming and splitting
 * run through shared templates that take a small character test, so a new variant needs just a new
 * test. Wrapping first computes spans of positions, which WordWrap then turns into strings. The
 * functions keep no changing state, so calls may come in any order.
 */
#include "platform/text/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace poread::platform {
namespace {

struct CasePair {
  std::uint8_t lower;
  std::uint8_t upper;
};

// The accented letters code page 437 has in both cases.
constexpr std::array<CasePair, 8> kAccentedPairs{{
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};

using CaseTable = std::array<std::uint8_t, 256>;

// Starts from the identity, so a byte without a case maps to itself, then overwrites the letters.
// The identity pass has to come first or it would undo the other two.
constexpr CaseTable BuildUpper() {
  CaseTable t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  for (const CasePair& p : kAccentedPairs) t[p.lower] = p.upper;
  return t;
}

constexpr CaseTable BuildLower() {
  CaseTable t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 'a');
  // Reads the same pairs in the other direction, so 0x80 gives 0x87 here while BuildUpper turns
  // 0x87 into 0x80. A pair added to the list therefore works both ways.
  for (const CasePair& p : kAccentedPairs) t[p.upper] = p.lower;
  return t;
}

constexpr CaseTable kUpper = BuildUpper();
constexpr CaseTable kLower = BuildLower();

// Where char is signed, the byte 0x87 is -121; without this cast it would index in front of the
// case tables.
std::uint8_t Byte(char c) {
  return static_cast<std::uint8_t>(c);
}

std::uint8_t UpperByte(char c) {
  return kUpper[Byte(c)];
}

// Each round skips separators, then takes the run up to the next one. For " ab  c" the words are
// found at 1 to 3 and 5 to 6.
template <typename IsSeparator>
std::vector<std::string> SplitIf(std::string_view text, IsSeparator is_separator) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_separator(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !is_separator(text[end])) ++end;
    // Separators at the end of the text leave `end` equal to `pos`, and no empty word is added.
    if (end > pos) words.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

template <typename Remove>
std::string_view TrimLeftIf(std::string_view text, Remove remove) {
  while (!text.empty() && remove(text.front())) text.remove_prefix(1);
  return text;
}

template <typename Remove>
std::string_view TrimRightIf(std::string_view text, Remove remove) {
  while (!text.empty() && remove(text.back())) text.remove_suffix(1);
  return text;
}

template <typename Remove>
std::string_view TrimIf(std::string_view text, Remove remove) {
  return TrimLeftIf(TrimRightIf(text, remove), remove);
}

bool IsBlank(char c) {
  return c == ' ';
}
bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}
bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsBlankOrNul(char c) {
  return c == ' ' || c == '\0';
}
bool IsControlOrBlank(char c) {
  // The unsigned comparison matters: as negative chars, accented letters would also be below the
  // blank and be trimmed away.
  return Byte(c) <= ' ';
}
bool IsLineEndSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

char ToUpper(char c) {
  return static_cast<char>(kUpper[Byte(c)]);
}

char ToLower(char c) {
  return static_cast<char>(kLower[Byte(c)]);
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToUpper(c);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes its length from `a` alone and would read
  // past a shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperByte(x) == UpperByte(y);
         });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Subtracting as int keeps the sign right. "ab" against "AD" gives 66 - 68 = -2, so callers
    // may rely on the sign but not on the size of the result.
    const int diff = int{UpperByte(a[i])} - int{UpperByte(b[i])};
    if (diff != 0) return diff;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

bool AsciiNameLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::uint8_t fa = Byte(AsciiUpper(a[i]));
    const std::uint8_t fb = Byte(AsciiUpper(b[i]));
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only by names that fold alike, such as "Readme" and "README"; without this step a
  // sorted container would take them for the same name.
  return a < b;
}

std::string_view TrimBlanks(std::string_view text) {
  return TrimIf(text, IsBlank);
}
std::string_view TrimBlanksLeft(std::string_view text) {
  return TrimLeftIf(text, IsBlank);
}
std::string_view TrimBlanksRight(std::string_view text) {
  return TrimRightIf(text, IsBlank);
}
std::string_view TrimBlanksAndTabs(std::string_view text) {
  return TrimIf(text, IsBlankOrTab);
}
std::string_view TrimBlanksAndTabsLeft(std::string_view text) {
  return TrimLeftIf(text, IsBlankOrTab);
}
std::string_view TrimBlanksAndTabsRight(std::string_view text) {
  return TrimRightIf(text, IsBlankOrTab);
}
std::string_view TrimWhitespace(std::string_view text) {
  return TrimIf(text, IsWhitespace);
}
std::string_view TrimBlanksAndNuls(std::string_view text) {
  return TrimIf(text, IsBlankOrNul);
}
std::string_view TrimBlanksAndNulsRight(std::string_view text) {
  return TrimRightIf(text, IsBlankOrNul);
}
std::string_view TrimControlsAndBlanks(std::string_view text) {
  return TrimIf(text, IsControlOrBlank);
}
std::string_view TrimFileLine(std::string_view text) {
  return TrimLeftIf(TrimRightIf(text, IsLineEndSpace), IsBlankOrTab);
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  return SplitIf(text, IsBlank);
}

std::vector<std::string> SplitAtBlanksAndTabs(std::string_view text) {
  return SplitIf(text, IsBlankOrTab);
}

std::string Cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  // The test also guards the unsigned subtraction, which would wrap to a huge count for a longer
  // text.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string Fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  // The text is already cut, so resize can only add blanks here.
  out.resize(width, ' ');
  return out;
}

std::string RightAlign(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

std::string RightAlign(long long value, std::size_t width) {
  // The minus sign takes up width too: -5 in width 4 becomes two blanks and "-5".
  return RightAlign(std::to_string(value), width);
}

// Each round emits one span and moves `start` forward by at least one, so the loop ends. The test
// stands at the bottom so that an empty text still gets its one line.
std::vector<TextSpan> WrapSpans(std::string_view text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::vector<TextSpan> spans;
  std::size_t start = 0;
  do {
    std::size_t take = text.size() - start;
    std::size_t next = text.size();
    if (take > width) {
      // The search includes the position just after the width, so a word that fills the line
      // exactly stays whole: "hello world" at width 5 finds the blank at 5 and gives spans 0+5 and
      // 6+5. The sum cannot overflow, as more than `width` characters remain.
      const std::size_t blank = text.rfind(' ', start + width);
      // rfind searches back to the beginning of the text, so it may return a blank from an earlier
      // line; one at `start` itself would give an empty line.
      if (blank == std::string_view::npos || blank <= start) {
        take = width;
        next = start + width;
      } else {
        // The blank at the break belongs to neither line.
        take = blank - start;
        // If this blank was the last character, `next` equals the text size and no empty line
        // follows.
        next = blank + 1;
      }
    }
    spans.push_back(TextSpan{start, take});
    start = next;
  } while (start < text.size());
  return spans;
}

std::vector<std::string> WordWrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (const TextSpan& span : WrapSpans(text, width)) {
    // Copies the characters, so the lines stay valid after `text` is gone.
    lines.emplace_back(text.substr(span.start, span.length));
  }
  return lines;
}

std::string FormatText(std::string_view text, std::string_view value) {
  std::string out(text);
  // Only one search is made, before the replacement, so a "%s" inside `value` is kept as it is.
  if (const std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace poread::platform
