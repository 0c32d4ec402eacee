/*
 * Computes two checksums by looking up one table entry per input byte, with both tables built at
 * compile time. The register functions can be chained by passing one result as the next start
 * value.
 */
#include "platform/data/crc.h"

#include <array>

namespace poread::platform {
namespace {

constexpr std::array<std::uint16_t, 256> BuildCrc16Table() {
  std::array<std::uint16_t, 256> t{};
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    std::uint32_t c = i << 8;
    // Bits shifted above bit 15 pile up in the wider c and are dropped by the cast below. For i =
    // 1 the eighth shift gives 0x11021, stored as 0x1021.
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) != 0 ? (c << 1) ^ 0x1021 : c << 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}

constexpr std::array<std::uint32_t, 256> BuildCrc32Table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = BuildCrc16Table();
constexpr std::array<std::uint32_t, 256> kCrc32Table = BuildCrc32Table();

}  // namespace

std::uint16_t Crc16Ccitt(std::span<const std::uint8_t> bytes, std::uint16_t reg) {
  for (const std::uint8_t b : bytes) {
    reg = static_cast<std::uint16_t>((reg << 8) ^ kCrc16Table[((reg >> 8) ^ b) & 0xFF]);
  }
  return reg;
}

std::uint32_t Crc32Register(std::span<const std::uint8_t> bytes, std::uint32_t reg) {
  for (const std::uint8_t b : bytes) reg = kCrc32Table[(reg ^ b) & 0xFF] ^ (reg >> 8);
  return reg;
}

std::uint32_t Crc32Register(std::string_view text, std::uint32_t reg) {
  return Crc32Register(std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                       reg);
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // Inverted, so this result cannot be passed on as a register; chain with Crc32Register and
  // invert once.
  return ~Crc32Register(bytes);
}

}  // namespace poread::platform
