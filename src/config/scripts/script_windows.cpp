/*
 * Interprets message lines as dot commands and keeps a stack of script windows for them. Offer
 * takes a line, Command acts on it, and a line that is no command goes to WriteLine when a window
 * is open. The stack is windows_ with depth_ as its height, while the kit's window manager opens
 * and erases the windows themselves. Number arguments pass through the slots in run_, which
 * outlast a command and a message, so the commands check run_.count to tell fresh values from old
 * ones. CloseAll ends a message by emptying the stack and resetting the text colour.
 */
#include "config/scripts/script_windows.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace poread::config {
namespace {

namespace pf = platform;

constexpr std::string_view kAnsiArtLine = "[ANSIART]";

struct ColourName {
  std::string_view name;
  std::int32_t value;
};
constexpr ColourName kColourNames[] = {
    {"BLUE", 1},        {"GREEN", 2},       {"CYAN", 3},       {"RED", 4},
    {"MAGENTA", 5},     {"BROWN", 6},       {"LIGHTGRAY", 7},  {"DARKGRAY", 8},
    {"LIGHTBLUE", 9},   {"LIGHTGREEN", 10}, {"LIGHTCYAN", 11}, {"LIGHTRED", 12},
    {"LIGHTMAGEN", 13}, {"YELLOW", 14},     {"WHITE", 15},     {"BLINK", 16},
};

// The default colours of ".MAK": window, frame and title foreground and background.
constexpr std::array<std::int32_t, 6> kMakeColours = {15, 1, 15, 0, 14, 1};
constexpr int kSirenSweepMs = 1500;

}  // namespace

std::int32_t ScriptNumberOrColour(std::string_view piece) {
  std::int32_t value = 0;
  const char* first = piece.data();
  const char* last = piece.data() + piece.size();
  // from_chars takes a minus sign but not a plus, so a plus is stepped over here.
  if (!piece.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole piece has to be a number: "12X" stops at the X, matches no colour and ends as 0, as
  // does a value too large for 32 bits.
  if (error == std::errc() && end == last && first != last) return value;
  for (const ColourName& colour : kColourNames) {
    if (colour.name == piece) return colour.value;
  }
  return 0;
}

namespace {

std::uint8_t AttrOf(std::int32_t fg, std::int32_t bg) {
  // White on blue is 1 * 16 + 15 = 31, or 0x1F. The mask keeps the low byte, so a background of 16
  // wraps to 0.
  return static_cast<std::uint8_t>((bg * 16 + fg) & 0xFF);
}

int Bounded(std::int32_t value, int high) {
  return std::clamp<std::int32_t>(value, 0, high);
}

// Texts typed after "ON" as the whole line: trailing blanks and line ends do not count.
bool LineIs(std::string_view line, std::string_view text) {
  return pf::TrimBlanksAndTabsRight(line) == text;
}

}  // namespace

void ReadScriptNumbers(std::string_view text, ScriptRunState& run) {
  const std::string upper = pf::Upper(pf::TrimBlanks(text));
  run.count = 0;
  std::size_t i = 0;
  while (i < upper.size() && run.count < kScriptNumberSlots) {
    while (i < upper.size() && (upper[i] == ' ' || upper[i] == ',' || upper[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < upper.size() && upper[i] != ' ' && upper[i] != ',' && upper[i] != '\t') ++i;
    // Separators at the end, as in "5,", leave nothing to read; stopping here keeps them from
    // counting as a number.
    if (i == start) break;
    run.numbers[static_cast<std::size_t>(run.count)] =
        ScriptNumberOrColour(std::string_view(upper).substr(start, i - start));
    ++run.count;
  }
}

ScriptDisplay::ScriptDisplay(pf::Kit& kit, const ConfigRecord& config, ScriptRunState& run,
                             ScriptShared shared)
    : kit_(kit), config_(config), run_(run), shared_(shared) {}

ScriptDisplay::~ScriptDisplay() {
  // This also writes through shared_.keep_windows, so that flag must still exist when the display
  // is destroyed.
  CloseAll();
}

bool ScriptDisplay::Offer(std::string_view line) {
  if (!line.empty()) {
    const std::string upper = pf::Upper(line);
    if (std::string_view(upper).substr(0, kAnsiArtLine.size()) == kAnsiArtLine) {
      if (shared_.ansi) *shared_.ansi = true;
      return true;
    }
    // The dot must be the first character; a blank before it makes the line ordinary text.
    if (line.front() == '.') {
      // One window too many is shown by the reader as it stands.
      if (depth_ >= kMaxScriptWindows && upper.starts_with(".MAK")) return false;
      // A dot line that Command declines falls through and is treated as text.
      if (Command(line, upper)) return true;
    }
  }
  if (depth_ == 0) return false;
  WriteLine(line);
  return true;
}

// Returns true for a recognised command even when its arguments were too few to do anything; false
// hands the line back to Offer as text. Arguments are cut from the line as typed, so titles and
// messages keep their case.
bool ScriptDisplay::Command(std::string_view line, std::string_view upper) {
  const auto is = [&](std::string_view word) { return upper.substr(0, word.size()) == word; };
  const auto rest = [&](std::string_view word) { return line.substr(word.size()); };
  if (is(".WIN")) {
    ShowMessage(pf::TrimBlanks(rest(".WIN")));
  } else if (is(".TITLE")) {
    const std::string_view title = pf::TrimBlanks(rest(".TITLE"));
    run_.title = title.empty() ? std::string() : " " + std::string(title) + " ";
  } else if (is(".MAK")) {
    // Slots 5 to 10 get the default colours before the numbers are read; otherwise a ".MAK" with
    // four numbers would take colours left by an earlier command.
    std::copy(kMakeColours.begin(), kMakeColours.end(), run_.numbers.begin() + 4);
    ReadNumbers(rest(".MAK"));
    if (run_.count >= 4) Make();
  } else if (is(".REM")) {
    if (depth_ == 0) return false;
    Remove();
  } else if (is(".COLOR")) {
    ReadNumbers(rest(".COLOR"));
    if (run_.count >= 1) {
      // With one number the background is whatever slot 2 still holds.
      attr_ = AttrOf(Slot(1), Slot(2));
      attr_set_ = true;
    }
  } else if (is(".CLEAR")) {
    if (pf::Window* top = Top()) {
      top->Clear();
      windows_[static_cast<std::size_t>(depth_ - 1)].next_row = 1;
    }
  } else if (is(".PAUSE")) {
    ReadNumbers(rest(".PAUSE"));
    if (run_.count >= 1) {
      Wait(Bounded(Slot(1), kMaxScriptPauseMs));
    } else {
      kit_.WaitKey();
    }
  } else if (is(".SOUND")) {
    ReadNumbers(rest(".SOUND"));
    if (MusicOn() && run_.count >= 1) {
      // After two numbers slot 3 may hold a value from an earlier command, so the repeat count is
      // set to 1 instead of being read.
      const int count = run_.count == 2 ? 1 : Bounded(Slot(3), kMaxToneRepeats);
      for (int i = 0; i < count; ++i) Tone(Slot(1), Bounded(Slot(2), kMaxToneMs));
    }
  } else if (is(".NOSOUND")) {
    // Not tied to the music setting, unlike the commands that start a tone.
    kit_.screen().ToneOff();
  } else if (is(".SIREN")) {
    if (MusicOn() && BellsOn()) {
      // The sweep up and down, a millisecond a hertz; the terminal sounds its ends.
      Tone(500, kSirenSweepMs);
      Tone(2000, kSirenSweepMs);
      kit_.screen().ToneOff();
    }
  } else if (is(".ALARM")) {
    if (MusicOn() && BellsOn()) {
      // Seven pairs of 70 ms tones last 980 ms when a delay is set.
      for (int i = 0; i < 7; ++i) {
        Tone(782, 70);
        Tone(586, 70);
      }
      kit_.screen().ToneOff();
      if (delay_) delay_(1000);
    }
  } else if (is(".BEEP")) {
    if (MusicOn() && BellsOn()) kit_.screen().Bell();
  } else if (is(".POWIN")) {
    if (shared_.keep_windows) {
      *shared_.keep_windows = LineIs(line, ".POWIN ON") && !config_.Get(kSkipMailDotCommands);
    }
  } else if (is(".MOVE")) {
    ReadNumbers(rest(".MOVE"));
    if (run_.count >= 1) Move();
  } else if (is(".ANSI")) {
    if (shared_.ansi) *shared_.ansi = LineIs(line, ".ANSI ON");
  } else if (is(".PFORM")) {
    std::string_view name = pf::TrimBlanksLeft(line);
    const std::size_t blank = name.find(' ');
    name = blank == std::string_view::npos ? std::string_view() : name.substr(blank);
    name = pf::TrimBlanksAndTabsRight(pf::TrimBlanksLeft(name));
    // A line without a blank gives an empty name, and the form is still marked as pending.
    if (shared_.form_name) *shared_.form_name = std::string(name.substr(0, kMaxFormNameLength));
    if (shared_.form_pending) *shared_.form_pending = true;
  } else {
    return false;
  }
  return true;
}

void ScriptDisplay::ReadNumbers(std::string_view text) {
  ReadScriptNumbers(text, run_);
}

// Offer has already turned away a ".MAK" on a full stack, so windows_ has a free entry here.
void ScriptDisplay::Make() {
  int x1 = Slot(1), y1 = Slot(2), x2 = Slot(3), y2 = Slot(4);
  // A copy, so that an error title stays with this window and does not replace the title kept for
  // later ones.
  std::string title = run_.title;
  // A corner out of its range is put right, and the title says which one was.
  const auto correct = [&title](int& value, int low, int high, int fallback,
                                std::string_view name) {
    if (value >= low && value <= high) return;
    value = fallback;
    title = " Error with " + std::string(name) + " ";
  };
  // The first corner of each axis is settled before the second, whose lower limit it is. With x1 =
  // 50 and x2 = 20, x2 lies below 50 and becomes 80. A later correction overwrites the title of an
  // earlier one.
  correct(x1, 1, kScriptCols, 1, "X1");
  correct(x2, x1, kScriptCols, kScriptCols, "X3");
  correct(y1, 1, kScriptRows, 1, "Y1");
  correct(y2, y1, kScriptRows, kScriptRows, "Y2");
  const pf::WindowColors colours{AttrOf(Slot(5), Slot(6)), AttrOf(Slot(7), Slot(8)),
                                 AttrOf(Slot(9), Slot(10))};
  pf::Window& window =
      kit_.windows().Open(pf::ScreenRect::FromCorners(x1, y1, x2, y2),
                          pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath, colours, title);
  windows_[static_cast<std::size_t>(depth_)] = Entry{&window, 1};
  ++depth_;
}

void ScriptDisplay::Remove() {
  // EraseTop takes whatever window is uppermost, so it is called only when that is the script's
  // own. The entry is dropped either way, which lets the loop in CloseAll end.
  if (pf::Window* top = Top(); top != nullptr && kit_.windows().Top() == top) {
    kit_.windows().EraseTop();
  }
  --depth_;
  windows_[static_cast<std::size_t>(depth_)] = Entry{};
}

void ScriptDisplay::CloseAll() {
  while (depth_ > 0) Remove();
  attr_ = 0;
  attr_set_ = false;
  // Each message asks for its own windows to be kept; a later message without ".POWIN ON"
  // pages as usual.
  if (shared_.keep_windows) *shared_.keep_windows = false;
}

// Moving reopens the top window at its new place with what it showed.
void ScriptDisplay::Move() {
  pf::Window* top = Top();
  if (top == nullptr || kit_.windows().Top() != top) return;
  const int dx = Slot(1);
  // A single number moves sideways only; slot 2 may be left over from another command.
  const int dy = run_.count >= 2 ? Slot(2) : 0;
  const pf::ScreenRect outer = top->Outer();
  const pf::Screen& screen = kit_.screen();
  // The whole window stays on the screen.
  const int cols = screen.Cols();
  const int rows = screen.Rows();
  // On 80 columns a window 20 wide at column 50 moved by 30 stops at 61. The inner max keeps the
  // upper limit at 1 or more, as std::clamp needs, when the window is wider than the screen.
  const int left = std::clamp(outer.left + dx, 1, std::max(1, cols - outer.Width() + 1));
  const int top_row = std::clamp(outer.top + dy, 1, std::max(1, rows - outer.Height() + 1));
  // The picture, colours, title and flags are all taken before EraseTop, since the old window is
  // gone afterwards.
  const pf::SavedRegion shown = screen.Save(outer.Intersect(screen.Bounds()));
  const pf::WindowColors colours = top->Colors();
  const std::string title = top->Title();
  const std::uint8_t flags = top->Flags();
  Entry& entry = windows_[static_cast<std::size_t>(depth_ - 1)];
  kit_.windows().EraseTop();
  pf::Window& moved = kit_.windows().Open(
      pf::ScreenRect{top_row, left, top_row + outer.Height() - 1, left + outer.Width() - 1},
      static_cast<std::uint8_t>(flags & ~pf::kWinClear), colours, title);
  // The picture shifts by the distance really moved after clamping, not by dx and dy.
  pf::SavedRegion placed = shown;
  placed.rect = pf::ScreenRect{
      shown.rect.top + (top_row - outer.top), shown.rect.left + (left - outer.left),
      shown.rect.bottom + (top_row - outer.top), shown.rect.right + (left - outer.left)};
  kit_.screen().Restore(placed);
  // next_row is left alone, so text goes on below the last line written.
  entry.window = &moved;
}

void ScriptDisplay::WriteLine(std::string_view line) {
  Entry& entry = windows_[static_cast<std::size_t>(depth_ - 1)];
  pf::Window* window = entry.window;
  if (window == nullptr || window->Rows() <= 0) return;
  // Scrolling waits until another line arrives. In a window of three rows the fourth line finds
  // next_row at 4, scrolls by one and is written on row 3.
  if (entry.next_row > window->Rows()) {
    window->Scroll(1);
    entry.next_row = window->Rows();
  }
  // Until a ".COLOR" the lines take the window's own colour.
  const pf::Attr attr = attr_set_ ? attr_ : window->Colors().window;
  window->Write(pf::WindowPos{entry.next_row, 1}, pf::TrimBlanksAndTabsRight(line), attr);
  ++entry.next_row;
}

void ScriptDisplay::ShowMessage(std::string_view text) {
  // The four extra columns are the frame and a blank on both sides: a text of 30 gives width 34
  // and, on 80 columns, starts at column 24.
  const int width = std::clamp(static_cast<int>(text.size()) + 4, 20, kit_.screen().Cols());
  const int left = (kit_.screen().Cols() - width) / 2 + 1;
  const int top = kit_.screen().Rows() / 2 - 1;
  pf::ScopedWindow window(kit_.windows(), pf::ScreenRect{top, left, top + 2, left + width - 1},
                          pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath, message_colours_);
  window->Write(pf::WindowPos{1, 2}, pf::Cut(text, static_cast<std::size_t>(width - 4)));
  kit_.WaitKey();
}

void ScriptDisplay::Wait(int ms) {
  const auto ticks =
      static_cast<std::uint32_t>((static_cast<std::int64_t>(ms) * 182 + 9999) / 10000);
  kit_.WaitKeyFor(ticks);
}

// The tone is still on at return, so callers that want silence call ToneOff. Without a delay
// function it returns at once.
void ScriptDisplay::Tone(int hertz, int ms) {
  kit_.screen().ToneOn(hertz);
  if (delay_ && ms > 0) delay_(ms);
}

bool ScriptDisplay::MusicOn() const {
  return config_.Get(kPondraMusicPlayerOn);
}
bool ScriptDisplay::BellsOn() const {
  return config_.Get(kStandardBellOn);
}

pf::Window* ScriptDisplay::Top() const {
  return depth_ > 0 ? windows_[static_cast<std::size_t>(depth_ - 1)].window : nullptr;
}

}  // namespace poread::config
