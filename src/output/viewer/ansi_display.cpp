/*
 * Turns bytes holding ANSI sequences and "@" colour codes into cells on a rectangle of the screen.
 * Text, Line and ColourCodedText all end in Char, which gathers an open sequence in the state
 * until a command byte hands it to Command, and otherwise acts on a control byte or passes a glyph
 * to Put. Colours and the half-read sequence live in the caller's AnsiState while the cursor
 * belongs to the writer, so a second writer on the same state goes on in the same colours but
 * starts at (1, 1). The free functions on coded text need no writer.
 */
#include "output/viewer/ansi_display.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/text/display_codes.h"

namespace poread::output {
namespace {

using platform::Cell;
using platform::ScreenPos;
using platform::WindowPos;

// ANSI colour numbers in PC text colour order; the map is its own inverse.
constexpr std::array<int, 8> kAnsiToPc{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kBel = 7;
constexpr std::uint8_t kBs = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kFf = 12;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBackquote = '`';
constexpr int kTabStop = 8;

bool IsCommand(std::uint8_t ch) {
  return platform::IsEscapeCommand(static_cast<char>(ch));
}

// The number the leading digits of `text` spell (at most `max_digits` of them); -1 when
// it starts with no digit.
int LeadingNumber(std::string_view text, std::size_t max_digits = 5) {
  // -1 stands for "no digit yet", so the first digit replaces it: "12" goes -1, 1, 12. Five digits
  // at most keep the value at 99999 or below, so neither this product nor a cursor sum made from
  // it can overflow.
  int value = -1;
  for (std::size_t i = 0; i < text.size() && i < max_digits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) break;
    value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
  }
  return value;
}

}  // namespace

int AnsiToPcColour(int ansi) {
  return kAnsiToPc[static_cast<std::size_t>(ansi & 7)];
}

// Only the low three bits count, so a bright colour may be passed as it is: 14 gives 14 & 7 = 6,
// whose entry is 3.
int PcToAnsiColour(int pc) {
  return kAnsiToPc[static_cast<std::size_t>(pc & 7)];
}

// For 0x1E the foreground is 14 and the background 1, which gives ESC "[1;33;44m". The parts are
// read in order by SelectGraphics, so the leading "0" has to come before the colours it would
// otherwise reset.
std::string AttributeSequence(Attr attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string out = "\x1b[";
  out += fg >= 8 ? '1' : '0';
  out += ";3";
  out += static_cast<char>('0' + PcToAnsiColour(fg));
  out += ";4";
  out += static_cast<char>('0' + PcToAnsiColour(bg));
  out += 'm';
  return out;
}

Attr AnsiState::Attribute() const {
  Attr attr = static_cast<Attr>((foreground & 0x0F) | ((background & 0x07) << 4));
  // The + 16 lies outside the four bits masked above, so it has to be turned into the blink bit
  // here: foreground 28 on black becomes 0x0C | 0x80 = 0x8C.
  if (foreground >= 16) attr |= 0x80;
  return attr;
}

void AnsiState::SetColour(Attr attr) {
  foreground = attr & 0x0F;
  if ((attr & 0x80) != 0) foreground += 16;
  background = (attr >> 4) & 0x07;
  bold = false;
  blink = false;
}

std::optional<ColourCode> ColourCodeAt(std::string_view text, std::size_t pos) {
  const std::optional<std::uint8_t> attr = platform::ColourCodeByte(text, pos);
  if (!attr) return std::nullopt;
  return ColourCode{*attr, 4};
}

bool HasColourCode(std::string_view text) {
  // An "@" may be plain text, so a failed match moves on by one character only and a code starting
  // right behind it is still found.
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    if (ColourCodeAt(text, at)) return true;
  }
  return false;
}

int WriteColourCoded(platform::Painter& painter, WindowPos pos, std::string_view text, Attr attr) {
  int col = pos.col;
  for (std::size_t i = 0; i < text.size();) {
    if (std::optional<ColourCode> code = ColourCodeAt(text, i)) {
      attr = code->attr;
      i += code->length;
      continue;
    }
    painter.Put(WindowPos{pos.row, col++}, Cell{static_cast<std::uint8_t>(text[i]), attr});
    ++i;
  }
  // Codes take no column, so the result can be less than the text's length: "@X1EHi" returns 2.
  return col - pos.col;
}

std::string PlainText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t code = platform::DisplayCodeLength(text, i)) {
      i += code;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// The area is clipped once here and later drawing relies on it. It may end up empty, which is why
// Put and LineFeed test for that before they touch the screen.
AnsiWriter::AnsiWriter(platform::Screen& screen, const platform::ScreenRect& area, AnsiState& state,
                       AnsiWriterOptions options)
    : screen_(screen),
      area_(area.Intersect(screen.Bounds())),
      state_(state),
      options_(std::move(options)) {}

void AnsiWriter::Char(std::uint8_t ch) {
  if (ch == kEsc || ch == kBackquote) {
    FlushParams();
    state_.in_sequence = true;
    state_.ansi_seen = true;
    return;
  }
  if (state_.in_sequence) {
    // "[" is skipped wherever it stands in a sequence, so it does not reach the parameter text.
    if (ch == '[') return;
    if (IsCommand(ch)) {
      Command(ch);
      // The sequence is closed only after Command has run, because Command and its helpers read
      // the parameter text from the state. A command byte without a case there still ends the
      // sequence and draws nothing.
      state_.in_sequence = false;
      state_.params.clear();
      return;
    }
    // Control bytes are collected like any other here, so a CR inside an open sequence does not
    // move the cursor. At 255 characters the text is flushed and the current byte goes on to the
    // switch below as ordinary input.
    if (state_.params.size() < AnsiState::kMaxParams) {
      state_.params.push_back(static_cast<char>(ch));
      return;
    }
    // Too long for a sequence: it was text after all.
    FlushParams();
  }
  switch (ch) {
    case kFf:
      if (!state_.no_clear) Clear();
      return;
    case kBel:
      if (options_.bell) {
        options_.bell();
      } else {
        screen_.Bell();
      }
      return;
    case kCr:
      cursor_.col = 1;
      return;
    case kLf:
      LineFeed();
      return;
    case kBs:
      // After a full row the cursor rests one past the last column, and one step back puts it on
      // the last column.
      if (cursor_.col > 1) cursor_.col = std::min(cursor_.col - 1, Cols());
      return;
    case kTab:
      // From column 1 this gives (0 / 8 + 1) * 8 + 1 = 9, and from column 9 it gives 17. The limit
      // is one past the last column, the same resting place Put leaves after a full row.
      cursor_.col = std::min(((cursor_.col - 1) / kTabStop + 1) * kTabStop + 1, Cols() + 1);
      return;
    default:
      Put(ch);
      return;
  }
}

void AnsiWriter::Text(std::string_view text) {
  for (char c : text) Char(static_cast<std::uint8_t>(c));
}

void AnsiWriter::Line(std::string_view text) {
  Text(text);
  // A CR and LF sent now would join the parameter text, so the sequence is left to continue in the
  // next line.
  if (state_.in_sequence) return;
  Char(kCr);
  Char(kLf);
}

void AnsiWriter::ColourCodedText(std::string_view text, Attr text_colour) {
  for (std::size_t i = 0; i < text.size();) {
    if (std::optional<ColourCode> code = ColourCodeAt(text, i)) {
      const Attr attr = (code->attr == 0xFF || code->attr == 0x00) ? text_colour : code->attr;
      // Going through Text lets the ESC flush a sequence that is still open before the colour
      // changes.
      Text(AttributeSequence(attr));
      i += code->length;
      continue;
    }
    Char(static_cast<std::uint8_t>(text[i++]));
  }
}

void AnsiWriter::SetCursor(WindowPos pos) {
  // The inner max keeps the upper bound at 1 or more, since std::clamp needs low <= high even for
  // an area without rows or columns.
  cursor_.row = std::clamp(pos.row, 1, std::max(1, Rows()));
  cursor_.col = std::clamp(pos.col, 1, std::max(1, Cols()));
}

void AnsiWriter::Clear() {
  screen_.Fill(area_, ' ', state_.Attribute());
  cursor_ = WindowPos{1, 1};
}

void AnsiWriter::FlushParams() {
  if (!state_.in_sequence) return;
  const std::string params = std::move(state_.params);
  state_.params.clear();
  // The sequence is closed before the text is written, and Put is used rather than Char, so the
  // flushed characters are drawn as glyphs and cannot be interpreted again.
  state_.in_sequence = false;
  for (char c : params) Put(static_cast<std::uint8_t>(c));
}

int AnsiWriter::Param(int fallback) const {
  const int value = LeadingNumber(state_.params);
  // An explicit 0 counts as missing, so "0A" moves up one row just as "A" does.
  return value <= 0 ? fallback : value;
}

void AnsiWriter::Command(std::uint8_t command) {
  const std::string_view params = state_.params;
  switch (command) {
    case 'A':
      SetCursor(WindowPos{cursor_.row - Param(1), cursor_.col});
      return;
    case 'B':
      SetCursor(WindowPos{cursor_.row + Param(1), cursor_.col});
      return;
    case 'C':
      SetCursor(WindowPos{cursor_.row, cursor_.col + Param(1)});
      return;
    case 'D':
      SetCursor(WindowPos{cursor_.row, cursor_.col - Param(1)});
      return;
    case 'H':
    case 'f': {
      const std::size_t semi = params.find(';');
      const int row = LeadingNumber(params.substr(0, semi));
      const int col =
          semi == std::string_view::npos ? -1 : LeadingNumber(params.substr(semi + 1), 3);
      SetCursor(WindowPos{row <= 0 ? 1 : row, col <= 0 ? 1 : col});
      return;
    }
    case 'J':
      if (params == "2" && !state_.no_clear) Clear();
      return;
    case 'K':
      // The cursor can rest one past the last column, where nothing is left to clear in the row.
      if (cursor_.col <= Cols() && cursor_.row <= Rows()) {
        screen_.Fill(platform::ScreenRect{area_.top + cursor_.row - 1, area_.left + cursor_.col - 1,
                                          area_.top + cursor_.row - 1, area_.right},
                     ' ', state_.Attribute());
      }
      return;
    case 'm':
      SelectGraphics();
      return;
    case 's':
      state_.saved_cursor = cursor_;
      return;
    case 'u':
      // The saved position lives in the state and may come from a writer with a larger area, so it
      // is clamped on the way back.
      SetCursor(state_.saved_cursor);
      return;
    default:
      return;
  }
}

void AnsiWriter::SelectGraphics() {
  std::string_view params = state_.params;
  while (true) {
    const std::size_t semi = params.find(';');
    const std::string_view part = params.substr(0, semi);
    // An empty part means 0, so a bare "m" resets the colours. A part that starts with no digit
    // gives -1 and matches no branch.
    const int value = part.empty() ? 0 : LeadingNumber(part);
    if (value == 0) {
      state_.bold = state_.blink = state_.reverse = state_.concealed = false;
      state_.foreground = 7;
      state_.background = 0;
    } else if (value == 1) {
      state_.bold = true;
    } else if (value == 5) {
      state_.blink = true;
    } else if (value == 7) {
      state_.reverse = true;
    } else if (value == 8) {
      state_.concealed = true;
    } else if (value >= 30 && value <= 37) {
      state_.foreground = AnsiToPcColour(value - 30);
    } else if (value >= 40 && value <= 47) {
      state_.background = AnsiToPcColour(value - 40);
    }
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  // The flags are applied after all parts are read, because 30-37 set a plain colour of 0-7. With
  // "1;5;31" the foreground is 4, then 12, then 28. The flags stay in the state, so a later "31"
  // on its own comes out bright and blinking too.
  if (state_.bold && state_.foreground < 8) state_.foreground += 8;
  if (state_.blink && state_.foreground < 16) state_.foreground += 16;
}

void AnsiWriter::Put(std::uint8_t ch) {
  if (area_.Empty()) return;
  // Wrapping waits for the next character, so a line that exactly fills the row and then sends CR
  // and LF moves down one row, not two.
  if (cursor_.col > Cols()) {
    if (!options_.wrap) return;
    cursor_.col = 1;
    LineFeed();
  }
  screen_.Put(ScreenPos{area_.top + cursor_.row - 1, area_.left + cursor_.col - 1},
              Cell{ch, state_.Attribute()});
  ++cursor_.col;
}

void AnsiWriter::LineFeed() {
  if (cursor_.row < Rows()) {
    ++cursor_.row;
  } else if (options_.wrap && !area_.Empty()) {
    screen_.Scroll(area_, 1, platform::MakeAttr(7, state_.background));
  }
}

}  // namespace poread::output
