#pragma once
// Code page 437, the character set of every text inside the program, and Unicode.
//
// Bytes 1-255 have a glyph, including the control range 0x01-0x1F (smileys, card suits,
// arrows) and 0x7F (house), as the PC screen shows them; box-drawing, block and line
// characters map to their Unicode forms. Byte 0 maps to U+0000, which a terminal shows as a
// blank. The mapping is one-to-one over all 256 bytes; a few look-alike code points (Greek
// beta, micro, n-ary sum, ohm sign) also map back to the code page's glyph.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace poread::platform {

/// The Unicode code point shown for a code page 437 byte.
char32_t Cp437ToUnicode(std::uint8_t byte);
/// The code page 437 byte for a code point, when the code page has it (the control
/// code points U+0001-U+001F have none: their bytes stand for the PC glyphs).
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

/// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
/// UTF-8 text as code page 437; characters the code page lacks (and malformed bytes)
/// become `replacement`.
std::string Utf8ToCp437(std::string_view text, char replacement = '?');

}  // namespace poread::platform
