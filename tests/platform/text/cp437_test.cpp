#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace poread::platform {
namespace {

TEST(Cp437Test, EveryByteRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t cp = Cp437ToUnicode(byte);
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its code point";
    EXPECT_EQ(UnicodeToCp437(cp), byte) << "byte " << b;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << "byte " << b;
  }
}

TEST(Cp437Test, KnownGlyphs) {
  const std::pair<std::uint8_t, char32_t> glyphs[] = {
      {0x01, U'\u263A'}, {0x10, U'\u25BA'}, {0x7F, U'\u2302'}, {0x82, U'\u00E9'},
      {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xDA, U'\u250C'}, {0xBF, U'\u2510'},
      {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xC9, U'\u2554'}, {0xB1, U'\u2592'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, cp] : glyphs) EXPECT_EQ(Cp437ToUnicode(byte), cp) << int{byte};
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
}

TEST(Cp437Test, TypedUtf8BecomesCodePageBytes) {
  EXPECT_EQ(Utf8ToCp437("caf\u00E9 \u00FCber"),
            "caf\x82 \x81"
            "ber");
  EXPECT_EQ(Utf8ToCp437("\u03B2\u03BC"), "\xE1\xE6");  // look-alikes
  EXPECT_EQ(Utf8ToCp437("\u20AC5"), "?5");             // the euro is not there
  EXPECT_EQ(Utf8ToCp437("a\xC3"), "a?");               // cut-off sequence
  EXPECT_EQ(Utf8ToCp437("\xFF"
                        "b\xC3(",
                        '_'),
            "_b_(");                               // bad lead and follow bytes
  EXPECT_EQ(Utf8ToCp437("line\r\n"), "line\r\n");  // controls pass through
  EXPECT_EQ(UnicodeToCp437(U'\u0001'), std::nullopt);
}

}  // namespace
}  // namespace poread::platform
