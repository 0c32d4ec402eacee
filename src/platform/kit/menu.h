#pragma once
// A menu as data: a tree of items, each with its label, hot letter, command key, help
// index and an optional pull-down sub-menu.
//
// Menus come from the menu library (menu_library.h) or are built in code with Add(); the
// menu runner (menu_runner.h) shows and runs them. The tree also carries the little state
// that outlives one run: which item is current in each menu, which items are enabled and
// which pull-downs were open when the last choice was made, so that the next run (or a
// redraw after another screen) shows the menu as the user left it.
//
// Labels are code page 437 bytes. Item positions are 0-based indexes into `items`; a
// menu's row and column are 1-based screen positions of its top-left corner, 0 meaning
// "place it for me" (a top box centred, a top bar on row 1, a pull-down next to its
// entry).
// A Menu owns its sub-menus; copying a Menu copies the whole tree.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

/// How a menu lays out its items: side by side on one line, or one under the other.
enum class MenuOrientation : std::uint8_t { kBar, kBox };

/// The marker that precedes the hot letter in a marked label ("~Mail"); "~~" is a tilde.
inline constexpr char kHotKeyMarker = '~';

struct Menu;

/// One entry of a menu.
struct MenuItem {
  MenuItem() = default;
  MenuItem(const MenuItem& other);
  MenuItem& operator=(const MenuItem& other);
  MenuItem(MenuItem&&) noexcept = default;
  MenuItem& operator=(MenuItem&&) noexcept = default;
  ~MenuItem();

  std::string text;                     ///< label as shown, hot-key marker removed
  std::size_t hot = std::string::npos;  ///< 0-based position of the hot letter in `text`
  /// Command key returned when the item is chosen; 0 = none (lookups by key never match 0;
  /// pull-down parents usually carry it).
  std::uint32_t key = 0;
  std::uint16_t help = 0;     ///< help index handed to the help hook on F1
  std::string command;        ///< attached command text (user-command entries)
  bool separator = false;     ///< a divider line; never current, never chosen
  bool enabled = true;        ///< disabled items are drawn dim and skipped
  std::unique_ptr<Menu> sub;  ///< pull-down opened by this item, or null

  /// The hot letter upper-cased, or 0 when the item has none.
  char HotLetter() const;
  /// True when the item can become current (not a separator, enabled).
  bool Selectable() const { return !separator && enabled; }
};

/// A menu and, through its items, all its pull-downs.
struct Menu {
  std::string name;   ///< library name ("100"); empty for menus built in code
  std::string title;  ///< shown in the top frame of a box; may be empty
  MenuOrientation orientation = MenuOrientation::kBox;
  int row = 0;  ///< 1-based top-left corner, 0 = automatic
  int col = 0;
  std::vector<MenuItem> items;
  std::size_t current = 0;  ///< index of the current item
  bool sub_open = false;    ///< the current item's pull-down is open

  /// Appends an item. `marked_text` carries the hot-key marker ("~Read mail"); without a
  /// marker the item has no hot letter. Returns the new item.
  MenuItem& Add(std::string_view marked_text, std::uint32_t key, std::uint16_t help = 0);
  /// Appends a divider line.
  void AddSeparator();
  /// Gives `item` (an item of this tree) a pull-down and returns it for filling.
  static Menu& AddSub(MenuItem& item, MenuOrientation orientation = MenuOrientation::kBox,
                      int row = 0, int col = 0);

  /// Enables or disables every item of the tree that carries `key`; returns how many
  /// items were found.
  int Enable(std::uint32_t key, bool on = true);
  int Disable(std::uint32_t key) { return Enable(key, false); }
  /// Makes the first enabled item with `key` current, along with the path of pull-downs
  /// leading to it (through enabled entries), which are marked open; pull-downs off that
  /// path are closed. Returns false (and changes nothing) when no enabled item carries the
  /// key, so a caller can fall back to another entry.
  bool MakeCurrent(std::uint32_t key);
  /// Replaces the label of every item with `key` (marked text as for Add); returns how
  /// many items were changed. Lets a caller label a library menu from language texts.
  int SetText(std::uint32_t key, std::string_view marked_text);

  /// The first item of the tree (depth first, in order) carrying `key`, or null.
  const MenuItem* Find(std::uint32_t key) const;
  MenuItem* Find(std::uint32_t key);
  /// The current item, or null when the menu has no items.
  const MenuItem* Current() const;
  /// The command key of the deepest current item along the open path (what Enter would
  /// choose), or 0 when there is none.
  std::uint32_t CurrentKey() const;
};

/// Splits a marked label into its shown text and the position of its hot letter
/// (npos when unmarked). A marker at the very end is dropped.
void ParseMarkedLabel(std::string_view marked_text, std::string& text, std::size_t& hot);

}  // namespace poread::platform
