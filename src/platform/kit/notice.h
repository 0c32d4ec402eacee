#pragma once
// The two notices every part of the program uses.
//
// Timed notice: the message centred in a framed window with a beep; it closes on any key
// or when the time runs out. Long messages are wrapped at blanks to fit the screen. An
// empty message shows "Press any key to continue".
//
// List notice: several sentences under a title, each wrapped, until a key is pressed.
//
// Low-memory notice: a window titled "[ LOW MEMORY IN " + where + "]" saying the program
// runs short of memory, with the number of bytes available; it waits for a key.
//
// Both windows use the kit's role colours (Kit::colors()) and leave the screen as they
// found it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/keys.h"

namespace poread::platform {

class Kit;

/// Shows a timed notice for up to `seconds` seconds (default 10; 0 or less waits for a
/// key without a time limit). Returns the key that closed it, or kKeyNone when the time
/// ran out.
Key TimedNotice(Kit& kit, std::string_view message, int seconds = 10);

/// Shows `lines` (each wrapped to fit) under `title` in one window with a beep, speaks
/// them, and waits for a key, which it returns.
Key ListNotice(Kit& kit, std::string_view title, const std::vector<std::string>& lines);

/// Shows the low-memory notice naming `where` with `available_bytes` and waits for a key.
void LowMemoryNotice(Kit& kit, std::string_view where, std::uint64_t available_bytes);

}  // namespace poread::platform
