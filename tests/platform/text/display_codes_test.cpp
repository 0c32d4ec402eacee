// Display codes take no room and are never split when a text is wrapped by its width.

#include "platform/text/display_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {
namespace {

TEST(TextWrap, WithoutCodesTheVisibleWrapIsTheWrap) {
  const std::string_view texts[] = {
      "", "short", "one two three", "abcdefghij", "ab cdefghij", " abcdef", "abc ", "a  b"};
  for (const std::string_view text : texts) {
    for (std::size_t width = 1; width <= 8; ++width) {
      EXPECT_EQ(WrapVisibleSpans(text, width), WrapSpans(text, width)) << text << " " << width;
    }
  }
}

TEST(TextWrap, DisplayCodesTakeNoRoomAndStayWhole) {
  struct Case {
    std::string_view text;
    std::size_t width;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"\x1b[1;31mone two", 7, {"\x1b[1;31mone two"}},
      {"\x1b[1;31mone two three", 7, {"\x1b[1;31mone two", "three"}},
      {"@X1Eabcd@X07efgh", 4, {"@X1Eabcd@X07", "efgh"}},
      {"ab@1E@cdef", 4, {"ab@1E@cd", "ef"}},
      {"`[2Aab cd", 2, {"`[2Aab", "cd"}},
      {"x@y.org z", 5, {"x@y.o", "rg z"}},  // "@y.o" is no colour code
      {"abc\x1b[0", 2, {"ab", "c\x1b[0"}},  // an open sequence at the end is kept whole
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> lines;
    for (const TextSpan& span : WrapVisibleSpans(c.text, c.width)) {
      lines.push_back(c.text.substr(span.start, span.length));
    }
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  EXPECT_EQ(VisibleWidth("\x1b[1;31mred@X1Eyellow@1E@"), 9u);
  EXPECT_EQ(DisplayCodeLength("\x1b[12;40H", 0), 8u);
  EXPECT_EQ(DisplayCodeLength("a@X1G", 1), 0u);
  EXPECT_EQ(ColourCodeByte("@X1E", 0), std::optional<std::uint8_t>(0x1E));
  EXPECT_EQ(DisplayCodeLength("\x1b" + std::string(300, '1'), 0), 1u);  // no sequence
}

}  // namespace
}  // namespace poread::platform
