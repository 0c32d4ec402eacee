#pragma once
// Small text helpers of the outbound layer: trimming, case and comparisons on code page
// 437 bytes. Letters are the ASCII ones; other bytes are left as they are.

#include <string>
#include <string_view>

namespace poread::outbound::text {

/// `s` without blanks (and other bytes up to 32) at either end.
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
/// `s` in upper case.
std::string Upper(std::string_view s);
/// `s` cut to at most `width` characters.
std::string Cut(std::string_view s, std::size_t width);
/// Equality and prefix test without regard to case.
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
/// A language text with its first "%s" replaced by `value`.
std::string WithValue(std::string_view text, std::string_view value);

}  // namespace poread::outbound::text
