/*
 * Turns conference numbers into file-name text and back. Both directions share one digit table in
 * which a character's position is its value, so encoding indexes it and decoding searches it.
 */
#include "store/messages/conf_ext.h"

#include "store/messages/message_header.h"

namespace poread::store {
namespace {

constexpr std::string_view kDigits36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int Digit36(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t at = kDigits36.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string EncodeConfExt(std::int16_t conference, bool base36) {
  if (!base36) return std::to_string(conference);
  // The unsigned cast comes first so that a negative number still gives a usable table index: -1
  // becomes 65535, then 18879.
  unsigned v = static_cast<std::uint16_t>(conference) % 46656u;
  std::string text(3, '0');
  text[0] = kDigits36[v / 1296];
  text[1] = kDigits36[(v % 1296) / 36];
  text[2] = kDigits36[v % 36];
  return text;
}

std::int16_t DecodeConfExt(std::string_view text, bool base36) {
  if (!base36) {
    std::int32_t value = DecimalValue(text).value_or(0);
    return value >= -32768 && value <= 32767 ? static_cast<std::int16_t>(value) : 0;
  }
  std::string padded(text.substr(0, 3));
  padded.insert(0, 3 - padded.size(), '0');
  // For "0RS" this is 0 * 1296 + 27 * 36 + 28 = 1000.
  int value = Digit36(padded[0]) * 1296 + Digit36(padded[1]) * 36 + Digit36(padded[2]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace poread::store
