// The block search of the text finder against the plain one, place by place: the first
// byte gives the word's length (and, in its top bit, whether case counts), the word
// follows, the rest is the text searched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/text/text.h"
#include "store/search/search_query.h"

using namespace poread;

namespace {

bool PlainFind(std::string_view word, std::string_view text, bool exact) {
  const auto fold = [exact](char c) { return exact ? c : platform::ToUpper(c); };
  if (word.empty() || text.size() < word.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < word.size() && fold(text[i + j]) == fold(word[j])) ++j;
    if (j == word.size()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool exact = (data[0] & 0x80) != 0;
  const std::size_t length = std::min<std::size_t>(data[0] & 0x7f, size - 1);
  const std::string_view word(reinterpret_cast<const char*>(data + 1), length);
  const std::string_view text(reinterpret_cast<const char*>(data + 1 + length),
                              size - 1 - length);
  const store::TextFinder finder(word, exact);
  const std::span<const std::uint8_t> bytes(data + 1 + length, text.size());
  if (finder.FoundIn(bytes) != PlainFind(word, text, exact)) std::abort();
  return 0;
}
