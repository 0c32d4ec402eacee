#pragma once
// The two check values the program's files use, both table-driven and both working on a
// register that can be carried from one piece of data to the next.
//
// CRC-16 CCITT (polynomial 0x1021, most significant bit first): for each byte the register
// becomes (register << 8, kept to 16 bits) XOR table[(register >> 8) XOR byte]; it starts
// at 0xFFFF and has no final step. "123456789" gives 0x29B1.
//
// CRC-32 of the ZIP standard (reflected polynomial 0xEDB88320): for each byte the register
// becomes table[(register XOR byte) & 0xFF] XOR (register >> 8), starting at 0xFFFFFFFF.
// Crc32Register stops there, as the program's own files store it ("123456789" gives
// 0x340BC6D9); Crc32 inverts the register at the end, the value ZIP stores (0xCBF43926).

#include <cstdint>
#include <span>
#include <string_view>

namespace poread::platform {

inline constexpr std::uint16_t kCrc16Start = 0xFFFF;
inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;

/// The CRC-16 CCITT register after `bytes`, continuing from `reg`.
std::uint16_t Crc16Ccitt(std::span<const std::uint8_t> bytes, std::uint16_t reg = kCrc16Start);

/// The CRC-32 register after `bytes`, continuing from `reg`, without the final inversion.
std::uint32_t Crc32Register(std::span<const std::uint8_t> bytes, std::uint32_t reg = kCrc32Start);
/// The same over the bytes of a text.
std::uint32_t Crc32Register(std::string_view text, std::uint32_t reg = kCrc32Start);

/// The CRC-32 of `bytes` as ZIP stores it (the register inverted at the end).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace poread::platform
