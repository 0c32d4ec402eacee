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

/// The character at `pos` of UTF-8 text: its code point, with `pos` moved past it; empty
/// (and `pos` unchanged) when the bytes there are no well-formed sequence (a stray or
/// missing continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF).
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos);
/// True when `text` is well-formed UTF-8 with at least one character beyond ASCII: text
/// that can only be meant as UTF-8.
bool IsUtf8Text(std::string_view text);
/// The byte a screen cell shows for a code point: the code page's own character, else a
/// close stand-in (the letter without its accent, plain quotes, dashes and lines for
/// typographic and heavy ones), else `replacement`. Control code points stay themselves.
std::uint8_t Cp437Cell(char32_t code_point, std::uint8_t replacement = '?');
/// UTF-8 text for the screen, character by character through Cp437Cell. Bytes that are
/// not part of a well-formed sequence are kept as they are (text marked as UTF-8 that is
/// code page 437 after all); with `cut_end`, an incomplete sequence at the very end (a
/// field cut to its width in the middle of a character) is dropped instead.
std::string Utf8ToCp437Cells(std::string_view text, bool cut_end = false);

}  // namespace poread::platform
