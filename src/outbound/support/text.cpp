/*
 * Trims, cuts, compares and fills in text one byte at a time, without a locale. The trims return
 * views into the caller's text, which must outlive them; the other text results are new strings.
 */
#include "outbound/support/text.h"

#include <algorithm>

namespace poread::outbound::text {
namespace {

bool IsSpace(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed and count as blanks.
  return static_cast<unsigned char>(c) <= ' ';
}

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  return TrimLeft(TrimRight(s));
}

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), UpperChar);
  return out;
}

std::string Cut(std::string_view s, std::size_t width) {
  return std::string(s.substr(0, std::min(s.size(), width)));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // With equal lengths, a prefix match covers the whole text.
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperChar(s[i]) != UpperChar(prefix[i])) return false;
  }
  return true;
}

std::string WithValue(std::string_view text, std::string_view value) {
  std::string out(text);
  // A text without "%s" comes back unchanged; one inside the value is not replaced again.
  if (const std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace poread::outbound::text
