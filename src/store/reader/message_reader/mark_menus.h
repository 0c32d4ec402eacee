#pragma once
// Kill and tag marks from the reader: K and T flip the mark of the message on screen (and
// move on with "Auto Advance On Tag Mail"), the Alt-K and Alt-T menus flip it, clear it
// on every listed message or set it on every one. Marks change the index at once, so the
// list screen sees them; the flag line shows them.

#include <cstdint>

namespace poread::store {

struct ReaderState;
enum class ReaderMove : std::uint8_t;

/// Flips mark `bit` (mkKilled or mkTagged) of the message on screen.
ReaderMove FlipMark(ReaderState& r, std::uint8_t bit);

/// The kill menu (`kill`) or the tag menu: menu KILL or TAG of the first menu library that
/// has it (a built-in one otherwise), labelled from the language texts.
ReaderMove MarkMenu(ReaderState& r, bool kill);

}  // namespace poread::store
