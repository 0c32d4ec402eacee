/*
 * Checks how the TOREADER.EXT text is read and turned into conference settings. The first test
 * parses bytes into an alias and a list of areas, the second maps flag letters to attribute bits,
 * and the third writes those bits into a conference table. The last one starts from a directory
 * and covers the file lookup.
 */
#include "intake/qwk/toreader_ext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/messages/packet_description.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(ToReaderExtTest, ReadsAliasAndAreas) {
  // Keywords match in either case and a bare newline also ends a line. Area 3 is kept without
  // flags, while x12, 70000 and the AREA with no number are dropped. The 300-character line is
  // passed over, and the unterminated last line still yields area 5.
  const ToReaderExt ext = ParseToReaderExt(
      Bytes("ALIAS The Tester\r\nAREA 1001 aXwLH\r\narea 2001 pPE\nBULL BLT-1 News\r\n"
            "AREA 3\r\nAREA x12 aO\r\nAREA 70000 aO\r\nAREA\r\nKEYWORD linux\r\n" +
            std::string(300, 'z') + "\r\nAREA 5 R"));
  EXPECT_EQ(ext.alias, "The Tester");
  EXPECT_EQ(ext.areas,
            (std::vector<ToReaderArea>{{1001, "aXwLH"}, {2001, "pPE"}, {3, ""}, {5, "R"}}));
  EXPECT_EQ(ParseToReaderExt(Bytes("ALIAS " + std::string(60, 'a'))).alias,
            std::string(store::kAliasCapacity, 'a'));
}

TEST(ToReaderExtTest, FlagsBecomeConferenceAttributes) {
  struct Case {
    const char* flags;
    AreaAttributes attributes;
  };
  // The values stand in the order AN, PA, PF, PacketAttr and the forced mark; several letters
  // combine by OR.
  const Case cases[] = {
      {"", {}},
      {"aX", {}},
      {"R", {store::anPrivateOnly | store::anPublicOnly, 0, 0, 0, false}},
      {"P", {store::anPrivateOnly, 0, 0, 0, false}},
      {"O", {store::anPublicOnly, 0, 0, 0, false}},
      {"N", {store::anNet, 0, 0, store::paNetmailArea, false}},
      {"E", {store::anEcho, 0, 0, 0, false}},
      {"Q", {store::anEcho, 0, 0, 0, false}},
      {"I", {0, 0, store::pfInternet, 0, false}},
      {"U", {0, 0, store::pfUsenet, 0, false}},
      {"H", {0, store::paAlias, 0, 0, false}},
      {"A", {store::anAlias, store::paEditable, 0, 0, false}},
      {"&", {0, 0, store::pfFileEnclosures, 0, false}},
      {"F", {0, 0, 0, 0, true}},
      {"gwkfBZL?!9r", {}},  // subscription, door and unknown letters; r is not R
      {"aOFRL", {store::anPrivateOnly | store::anPublicOnly, 0, 0, 0, true}},
  };
  for (const Case& k : cases) EXPECT_EQ(AttributesOf(k.flags), k.attributes) << k.flags;
}

TEST(ToReaderExtTest, AppliesToTheConferencesOfTheTable) {
  store::ConferenceTable table;
  ASSERT_EQ(table.Create(3), 0);
  for (std::int32_t i = 0; i < 3; ++i) {
    store::ConferenceRec rec;
    // 60001 wraps to -5535 in the signed 16-bit field, so a plain signed comparison with the area
    // number would miss it.
    rec.ConfNumber = static_cast<std::int16_t>(i == 2 ? 60001 : 1001 + i);
    rec.PF = 7;
    table.Put(i, rec);
  }
  ToReaderExt ext;
  ext.areas = {{1001, "aXH"}, {1002, "aOFR"}, {60001, "N"}, {4004, "R"}};
  // The result counts the areas that met a conference: 1001, 1002 and 60001, but not 4004.
  EXPECT_EQ(ApplyAreaFlags(ext, table), 3);
  EXPECT_EQ(table.at(0).PA, store::paAlias);
  EXPECT_EQ(table.at(0).AN, 0);
  EXPECT_EQ(table.at(1).AN, store::anPrivateOnly | store::anPublicOnly);
  EXPECT_EQ(table.at(1).ExtraText, kForcedAreaText);
  EXPECT_EQ(table.at(1).PF, 7);  // the door flags the importer set stay
  EXPECT_EQ(table.at(2).PacketAttr, store::paNetmailArea);
}

TEST(ToReaderExtTest, FileLookup) {
  test::ScratchDir dir;
  EXPECT_EQ(ReadToReaderExt(dir.path().string()), ToReaderExt{});
  test::WriteText(dir / "toreader.ext", "ALIAS x\r\n");
  EXPECT_EQ(ReadToReaderExt(dir.path().string()).alias, "x");
  EXPECT_TRUE(ReadToReaderExt(dir.path().string()).present);
}

}  // namespace
}  // namespace poread::intake
