#pragma once
// The reader's keys: one row per key with what it needs before it counts and what it
// does. Typed letters match their row in either case; the first row whose key matches and
// whose needs are met wins, so the speech rows (which come first) take their keys while
// speech is on. A key without a row does nothing.
//
// The keys: Esc leaves for the list; Enter pages on (at the end: the next message), PgDn
// pages on, PgUp back; Up and Down move the cursor; Home goes to the line's start, then
// to the text's start; End draws the page again; F1 help; '+', grey '+' and Right the next
// message ('+' three times at the last one: the next conference); '-', grey '-' and Left
// the previous one; K and T flip the marks, Alt-K and Alt-T their menus; Q picks a line to
// quote, Alt-Q edits the quote buffer; R, O, X reply, E writes, F forwards, P prints,
// S saves, D processes; A switches ANSI display, W "Skip Mail Dot Commands"; Alt-A the
// ANSI view, Alt-S steals a tagline, Alt-F fills in a form. The mouse: right button Esc,
// middle button F1, left button a bar button (button_bar.h), elsewhere Enter.
// With speech on: Ctrl-F, Ctrl-T, Ctrl-D, Ctrl-A and Ctrl-H speak the sender, recipient,
// date, attributes and summary; Space is speech help; Ctrl-Q and Ctrl-G switch the
// talking quoter and grammar mode. In grammar mode Left and Right move the cursor a
// column (wrapping), Ctrl-W speaks the word from the cursor, Ctrl-S the sentence and
// Ctrl-P the rows down to the next empty one.

#include <cstdint>
#include <span>

#include "platform/kit/keys.h"

namespace poread::store {

struct ReaderState;
enum class ReaderMove : std::uint8_t;

/// What a key needs before its row counts (bits of ReaderKey::needs).
enum ReaderKeyNeeds : std::uint8_t {
  kKeyAnyTime = 0,
  kKeyNeedsSpeech = 1u << 0,       ///< speech is on
  kKeyNeedsGrammarMode = 1u << 1,  ///< grammar mode is on
};

/// One key of the reader.
struct ReaderKey {
  platform::Key key = platform::kKeyNone;  ///< a letter in upper case
  std::uint8_t needs = kKeyAnyTime;
  /// The action; `key` is the key pressed, letters upper-cased.
  ReaderMove (*act)(ReaderState& r, platform::Key key) = nullptr;
};

/// Every key of the reader, in the order they are tried.
std::span<const ReaderKey> ReaderKeys();

/// Acts on one key; returns where the reader goes.
ReaderMove HandleReaderKey(ReaderState& r, platform::Key key);

}  // namespace poread::store
