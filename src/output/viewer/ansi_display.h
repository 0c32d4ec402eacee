#pragma once
// ANSI display: BBS texts with ANSI escape sequences and "@" colour codes, drawn onto an
// area of the text screen.
//
// AnsiState is the interpreter's state, kept by its owner for as long as colours should
// carry over (the run, a view): the open sequence and its parameter text, the current
// colours, the bold and blink flags, the saved cursor, the ANSI-seen flag (set by every
// escape) and the no-clear flag (clear-screen commands and form feeds do nothing while it
// is set).
//
// AnsiWriter feeds characters through a state onto a rectangle of the screen, like a
// terminal: the cursor is 1-based inside the rectangle, characters are written at it in
// the current colours and move it right; CR goes to column 1, LF one row down, BS one
// left, TAB to the next multiple of 8 columns, BEL sounds the bell; other control bytes
// are code page 437 glyphs. With `wrap` the cursor wraps at the right edge and the area
// scrolls up at the bottom; without it, writing stops at the right edge and LF stays on
// the last row, so a page of lines keeps its rows. Nothing is drawn outside the area.
//
// Sequences start with ESC or "`". "[" is noted; "A" "B" "C" "D" move the cursor by the
// parameter (default 1); "H" and "f" place it at row;column (missing or 0 = 1, the column
// read from at most three digits); "J" with "2" clears the area; "K" clears to the end of
// the row; "m" sets colours (0 reset, 1 bold, 5 blink, 7 and 8 remembered, 30-37 and
// 40-47 through the colour map); "s" and "u" save and restore the cursor; any other
// character joins the parameter text (at most 255 characters: a longer run is not a
// sequence and is written out as text). A new ESC writes the pending parameter text out
// as plain text first.
//
// Colours: ANSI numbers 0-7 are black, red, green, yellow, blue, magenta, cyan, white;
// the PC text colours number them 0, 4, 2, 6, 1, 5, 3, 7. A blinking foreground is kept
// as foreground + 16 and shows as the attribute's blink bit.
//
// "@" colour codes: "@X" + two hexadecimal digits, or "@" + two digits + "@"; the digits
// are one attribute byte, background first ("@X1E" is yellow on blue).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/screen.h"

namespace poread::output {

using platform::Attr;

/// The PC text colour (0-7) of ANSI colour number `ansi` (0-7).
int AnsiToPcColour(int ansi);
/// The ANSI colour number (0-7) of PC text colour `pc` (0-7).
int PcToAnsiColour(int pc);
/// The sequence that selects `attr`: ESC "[" + ("1" for a bright foreground, else "0") +
/// ";3" + foreground + ";4" + background + "m", in ANSI numbers. The blink bit is dropped.
std::string AttributeSequence(Attr attr);

/// The ANSI interpreter's state.
struct AnsiState {
  static constexpr std::size_t kMaxParams = 255;

  bool in_sequence = false;
  std::string params;  ///< the parameter text collected so far
  int foreground = 7;  ///< 0-15, + 16 while blinking
  int background = 0;  ///< 0-7
  bool bold = false;
  bool blink = false;
  bool reverse = false;    ///< remembered, no effect
  bool concealed = false;  ///< remembered, no effect
  platform::WindowPos saved_cursor{1, 1};
  bool ansi_seen = false;  ///< an escape was met
  bool no_clear = false;   ///< "J" 2 and form feed leave the area alone

  /// The attribute of the current colours (blink bit from a foreground of 16 or more).
  Attr Attribute() const;
  /// `AnsiSetColour`: colours from an attribute (its blink bit as foreground + 16); bold
  /// and blink cleared.
  void SetColour(Attr attr);
};

/// A colour code found in a text.
struct ColourCode {
  Attr attr = 0;
  std::size_t length = 0;  ///< characters the code takes (4)
};
/// The colour code starting at `pos` of `text`, if one does.
std::optional<ColourCode> ColourCodeAt(std::string_view text, std::size_t pos);
/// True when `text` holds at least one colour code.
bool HasColourCode(std::string_view text);

/// Draws `text` from `pos` with its colour codes applied (not shown), starting in `attr`
/// (the reader's form: every code sets its attribute as it is). Returns the columns
/// written.
int WriteColourCoded(platform::Painter& painter, platform::WindowPos pos, std::string_view text,
                     Attr attr);

/// `text` without its ANSI sequences and colour codes (for speech, search and printing).
std::string PlainText(std::string_view text);

/// Options of a writer.
struct AnsiWriterOptions {
  /// Wrap at the right edge and scroll at the bottom (a terminal); false keeps rows.
  bool wrap = true;
  /// Sounds the standard bell for BEL; empty = the screen's bell.
  std::function<void()> bell;
};

/// Feeds text through an AnsiState onto a rectangle of a screen.
class AnsiWriter {
 public:
  /// `area` is clipped to the screen; the state must outlive the writer. The cursor starts
  /// at (1, 1).
  AnsiWriter(platform::Screen& screen, const platform::ScreenRect& area, AnsiState& state,
             AnsiWriterOptions options = {});

  /// `AnsiChar`: one character.
  void Char(std::uint8_t ch);
  /// `AnsiText`: every character, nothing after.
  void Text(std::string_view text);
  /// `AnsiLine`: every character, then CR and LF unless a sequence is still open.
  void Line(std::string_view text);
  /// A line of the text viewer: colour codes become their AttributeSequence fed through
  /// Text ("FF" and "00" select `text_colour`); every other character goes through Char.
  void ColourCodedText(std::string_view text, Attr text_colour);
  /// `AnsiSetColour`.
  void SetColour(Attr attr) { state_.SetColour(attr); }

  /// The cursor, 1-based inside the area.
  platform::WindowPos Cursor() const { return cursor_; }
  /// Moves the cursor (clamped to the area).
  void SetCursor(platform::WindowPos pos);
  /// Clears the area in the current colours and homes the cursor (ignores no_clear).
  void Clear();
  int Rows() const { return area_.Height(); }
  int Cols() const { return area_.Width(); }
  const platform::ScreenRect& Area() const { return area_; }
  AnsiState& State() { return state_; }

 private:
  void Command(std::uint8_t command);
  void SelectGraphics();
  void Put(std::uint8_t ch);
  void LineFeed();
  void FlushParams();
  int Param(int fallback) const;

  platform::Screen& screen_;
  platform::ScreenRect area_;
  AnsiState& state_;
  AnsiWriterOptions options_;
  platform::WindowPos cursor_{1, 1};
};

}  // namespace poread::output
