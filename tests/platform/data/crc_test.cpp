/*
 * Two CRC routines are pinned to known values, and their results are fed back in as start values,
 * so that data handled in pieces ends up the same as in one pass.
 */
#include "platform/data/crc.h"

#include <gtest/gtest.h>

#include <string_view>

namespace poread::platform {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc, CheckValues) {
  struct Case {
    std::string_view text;
    std::uint16_t crc16;
    std::uint32_t crc32_register;
    std::uint32_t crc32;
  };
  // Crc32 is the register with every bit inverted: 0x340BC6D9 becomes 0xCBF43926. Empty input
  // leaves the register at its start value.
  const Case cases[] = {
      {"", 0xFFFF, 0xFFFFFFFFu, 0x00000000u},
      {"123456789", 0x29B1, 0x340BC6D9u, 0xCBF43926u},
      {"a", 0x9D77, 0x174841BCu, 0xE8B7BE43u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc16Ccitt(Bytes(c.text)), c.crc16) << c.text;
    EXPECT_EQ(Crc32Register(Bytes(c.text)), c.crc32_register) << c.text;
    EXPECT_EQ(Crc32Register(c.text), c.crc32_register) << c.text;
    EXPECT_EQ(Crc32(Bytes(c.text)), c.crc32) << c.text;
  }
}

TEST(Crc, RegisterCarriesAcrossPieces) {
  const std::string_view whole = "123456789";
  // The result for "1234" seeds the run over "56789".
  EXPECT_EQ(Crc16Ccitt(Bytes(whole.substr(4)), Crc16Ccitt(Bytes(whole.substr(0, 4)))), 0x29B1);
  EXPECT_EQ(Crc32Register(whole.substr(4), Crc32Register(whole.substr(0, 4))), 0x340BC6D9u);
}

}  // namespace
}  // namespace poread::platform
