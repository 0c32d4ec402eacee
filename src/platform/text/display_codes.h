#pragma once
// Display codes in message and bulletin texts: escape sequences and "@" colour codes. They
// take no room on screen; wrapping a text by its visible width keeps each of them whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace poread::platform {

/// The escape sequences' command letters: A B C D (cursor moves), H f (place), J K
/// (clear), m (colours), s u (save and restore the cursor).
bool IsEscapeCommand(char c);
/// The attribute byte of the "@" colour code at `pos` of `text`, if one starts there:
/// "@X" + two hexadecimal digits, or "@" + two digits + "@" (background digit first).
std::optional<std::uint8_t> ColourCodeByte(std::string_view text, std::size_t pos);
/// The characters of the display code at `pos` of `text`, 0 when none starts there: an
/// escape sequence (ESC, or "`" before "[", up to and with its command letter, or to the
/// end of the text) or a colour code (4). An ESC whose command letter does not follow
/// within 256 characters is a code of its own (1).
std::size_t DisplayCodeLength(std::string_view text, std::size_t pos);
/// The columns `text` takes on screen: its characters less its display codes.
std::size_t VisibleWidth(std::string_view text);
/// WrapSpans by visible width: every line shows at most `width` (at least 1) characters,
/// display codes are never split and take no room; a line breaks at its last blank (which
/// is dropped) or, without one, before the character that would not fit.
std::vector<TextSpan> WrapVisibleSpans(std::string_view text, std::size_t width);

}  // namespace poread::platform
