#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <optional>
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

TEST(Cp437Test, Utf8SequencesAreReadStrictly) {
  struct Case {
    const char* bytes;
    std::optional<char32_t> cp;
    std::size_t length;  // bytes taken when read
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x94\x80", U'\u2500', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\xAF", std::nullopt, 0},          // overlong "/"
      {"\xE0\x80\x80", std::nullopt, 0},      // overlong
      {"\xED\xA0\x80", std::nullopt, 0},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // beyond U+10FFFF
      {"\xC3", std::nullopt, 0},              // cut off
      {"\x80", std::nullopt, 0},              // a lone continuation byte
      {"\xE3 ", std::nullopt, 0},             // the QWK line end before a blank
  };
  for (const Case& k : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(k.bytes, pos), k.cp) << k.bytes;
    EXPECT_EQ(pos, k.length) << k.bytes;
  }
  EXPECT_TRUE(IsUtf8Text("caf\xC3\xA9"));
  EXPECT_FALSE(IsUtf8Text("plain ASCII"));        // nothing says it is UTF-8
  EXPECT_FALSE(IsUtf8Text("caf\x82 \xE3 line"));  // code page 437 with a QWK line end
}

TEST(Cp437Test, ScreenCellsForUtf8) {
  struct Case {
    const char* utf8;
    const char* cells;
    bool cut_end;
  };
  const Case cases[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\x81\xE1"
       "e",
       false},                                                          // letters the page has
      {"\xE2\x94\x80\xE2\x94\xBC\xE2\x95\x91", "\xC4\xC5\xBA", false},  // box drawing
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xA2"
       "dz",
       false},  // stand-ins: letters
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x82\xAC", "\"q\" - E", false},  // typography
      {"\xE2\x94\x8F\xE2\x94\x81\xE2\x95\xAE", "\xDA\xC4\xBF", false},              // heavy, round
      {"\xE4\xB8\xAD", "?", false},                                                 // nothing close
      {"caf\x82 \xE3", "caf\x82 \xE3", false},  // not UTF-8: kept
      {"Jos\xC3", "Jos\xC3", false},
      {"Jos\xC3", "Jos", true},                   // cut at a field's end
      {"\x01MSGID:\t1", "\x01MSGID:\t1", false},  // controls stay
  };
  for (const Case& k : cases) EXPECT_EQ(Utf8ToCp437Cells(k.utf8, k.cut_end), k.cells) << k.utf8;
  EXPECT_EQ(Cp437Cell(U'\u00E9'), 0x82);
  EXPECT_EQ(Cp437Cell(U'\u0151'), 'o');
  EXPECT_EQ(Cp437Cell(U'\u4E2D', '#'), '#');
}

}  // namespace
}  // namespace poread::platform
