#pragma once
// Pick lists: N entries in a window, one per row, the user moves a bar and picks one.
//
// Entries are numbered from 1 to `count`; their texts come from a callback by number, so
// a list of any length costs nothing until it is shown. The caller keeps the list's place
// between runs in a PickPosition (the entry under the bar and the entry on the first
// visible row) and gets it back updated, so reopening a list finds the bar where the user
// left it.
//
// Keys: Up/Down one entry, PgUp/PgDn one page, Home/End (and Ctrl-PgUp/Ctrl-PgDn) the
// first/last entry, Enter picks, Esc cancels, F1 calls the help hook; with
// `hot_first_letter` a typed letter moves the bar to the next entry starting with it. The
// mouse: a left click on an entry moves the bar there and a click on the entry under the
// bar picks it; the right button cancels; the wheel moves the bar; the arrows drawn on
// the frame when the list goes on above or below page up and down when clicked.
//
// PickList is the list itself, for screens that host a list among other controls;
// RunPickList shows one in its own framed window and runs it to the end.
//
// Colours come from the colour record's 7-byte pick-list set (PickColours).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/screen.h"

namespace poread::platform {

class Kit;

/// The colour record's pick-list colour set, by role, in the record's byte order.
struct PickColours {
  Attr item = 0x03;      ///< byte 0: entries
  Attr frame = 0x0F;     ///< byte 1: the frame
  Attr title = 0x03;     ///< byte 2: the title
  Attr selected = 0x1E;  ///< byte 3: the entry under the bar
  Attr hot = 0x0B;       ///< byte 4: first letters, when they act as hot keys
  Attr scroll = 0x03;    ///< byte 5: the "more above / more below" arrows on the frame
  Attr status = 0x07;    ///< byte 6: the "entry of entries" count on the frame

  static constexpr std::size_t kSize = 7;
  /// The set as stored in the colour record.
  static PickColours FromBytes(std::span<const std::uint8_t, kSize> bytes);
};

/// The text of entry `index` (1-based). Called only for entries being drawn.
using PickItemText = std::function<std::string(std::int32_t index)>;

/// What to show and how.
struct PickListSpec {
  std::int32_t count = 0;  ///< number of entries
  PickItemText item_text;  ///< entry texts (code page 437)
  int row = 0;             ///< 1-based top-left of the frame; 0 = centred
  int col = 0;
  int height = 0;                 ///< visible entries; 0 = all that fit on the screen
  int width = 0;                  ///< columns inside the frame; 0 = the widest entry + 2
  std::string title;              ///< shown in the top frame when not empty
  bool hot_first_letter = false;  ///< typed letters jump to entries starting with them
  std::uint16_t help = 0;         ///< help index handed to `on_help`
  /// F1: the list's help index and the entry under the bar.
  std::function<void(std::uint16_t help, std::int32_t index)> on_help;
  /// Called with the entry under the bar when the list opens and whenever the bar moves
  /// (the talking cursor for lists).
  std::function<void(std::int32_t index, const std::string& text)> on_highlight;
  /// Keys that end the run at once (PickOutcome::kExitKey), the position kept.
  std::vector<Key> exit_keys;
  /// Leave the hardware cursor visible on the bar (for screen readers).
  bool show_cursor = false;
};

/// The place of a list: the entry under the bar and the entry on the first visible row,
/// both 1-based. Out-of-range values are pulled into range when a list starts.
struct PickPosition {
  std::int32_t current = 1;
  std::int32_t top = 1;
  friend bool operator==(const PickPosition&, const PickPosition&) = default;
};

enum class PickOutcome : std::uint8_t { kChosen, kCancel, kExitKey };

struct PickResult {
  PickOutcome outcome = PickOutcome::kCancel;
  std::int32_t index = 0;   ///< the entry picked (1-based); 0 unless kChosen
  Key exit_key = kKeyNone;  ///< the exit key pressed
};

/// What one key did to a PickList.
enum class PickAction : std::uint8_t {
  kNone,    ///< nothing changed
  kMoved,   ///< the bar or the page moved (drawn already)
  kChosen,  ///< the entry under the bar was picked
  kCancel,  ///< Esc or the right button
  kHelp,    ///< F1
};

/// A list drawn into a rectangle of the screen, one entry per row, no frame.
class PickList {
 public:
  /// `area`: the cells the entries occupy (its height is the page size). `spec` must
  /// outlive the list.
  PickList(Screen& screen, const ScreenRect& area, const PickListSpec& spec,
           const PickColours& colours, PickPosition start);

  /// Draws the visible page.
  void Draw();
  /// Acts on one key; mouse keys use `mouse` (the position reported with them).
  PickAction HandleKey(Key key, ScreenPos mouse = {});

  PickPosition Position() const { return pos_; }
  /// The text of the entry under the bar.
  std::string CurrentText() const;
  /// Rows per page.
  int PageRows() const { return area_.Height(); }
  const ScreenRect& Area() const { return area_; }

  /// Moves the bar to `index` (clamped), scrolling as little as needed; true when the
  /// position changed.
  bool MoveTo(std::int32_t index);
  /// Pages up (-1) or down (+1), the bar keeping its row on the page.
  bool Page(int direction);

 private:
  void Clamp();

  Screen& screen_;
  ScreenRect area_;
  const PickListSpec& spec_;
  PickColours colours_;
  PickPosition pos_;
};

/// Shows the list in a framed window (title, scroll arrows, entry count while the list
/// is longer than its window), runs it and takes the window away again. `position` is
/// read at the start and holds the list's place at the end whatever the outcome. An
/// empty list (count 0) is not shown and gives kCancel.
PickResult RunPickList(Kit& kit, const PickListSpec& spec, const PickColours& colours,
                       PickPosition& position);

}  // namespace poread::platform
