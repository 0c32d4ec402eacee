#pragma once
// Small questions in a window: yes or no with a default, and a line of text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/screen.h"
#include "platform/kit/window.h"

namespace poread::platform {

class Kit;

/// Asks `question` in a window centred on the screen. "Y" or "N" answers at once; Enter
/// takes the default; Esc answers no. The window is gone when the function returns.
bool AskYesNo(Kit& kit, std::string_view question, bool default_yes, const WindowColors& colors);

/// The answers of a question that may also be left with Esc.
enum class Answer : std::uint8_t { kYes, kNo, kEscape };
/// The same question, telling Esc apart from "no" (for questions where leaving ends what
/// the user was doing and "no" goes another way).
Answer AskYesNoOrEscape(Kit& kit, std::string_view question, bool default_yes,
                        const WindowColors& colors);

/// Reads a line of at most `max_length` characters after `prompt` in a window; `initial`
/// is the starting text. Returns false when the user pressed Esc.
bool AskLine(Kit& kit, std::string_view prompt, std::size_t max_length, std::string& answer,
             const WindowColors& colors, std::string_view title = {});

}  // namespace poread::platform
