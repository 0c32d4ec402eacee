/*
 * Shows a menu tree in windows and works it from keys and mouse until an entry is chosen, an exit
 * key comes or the top menu is escaped. The current and sub_open fields of the model say which
 * menus should show, while levels_ records those that do, outermost first, each with its window
 * and one cell per entry. Opening a pull-down means setting the flag and calling Sync, which opens
 * what is missing. Closing goes from the deepest level up, since a window must be on top when
 * erased. Run leaves its windows on screen; Close removes them.
 */
#include "platform/kit/menu_runner.h"

#include <algorithm>
#include <cassert>

#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"

namespace poread::platform {
namespace {

constexpr std::uint8_t kSubMenuMark = 0x10;  // right-pointing triangle
constexpr std::uint8_t kTeeRight = 0xC3;     // single-line frame joints of a divider
constexpr std::uint8_t kTeeLeft = 0xB4;

bool AnySub(const Menu& menu) {
  return std::any_of(menu.items.begin(), menu.items.end(),
                     [](const MenuItem& item) { return item.sub != nullptr; });
}

int TextWidth(const MenuItem& item) {
  return static_cast<int>(item.text.size());
}

// Moves a rectangle into the screen (keeping its size where it fits).
ScreenRect Fit(ScreenRect rect, int rows) {
  auto shift = [](int& low, int& high, int limit) {
    // The far edge is pulled in first and the near edge last, so a rectangle too large for the
    // screen keeps its top-left corner and loses the far end. On 25 rows, 20..28 moves to 17..25,
    // while 1..30 goes to -4..25, back to 1..30, and is then cut to 1..25.
    if (high > limit) {
      int by = high - limit;
      low -= by;
      high -= by;
    }
    if (low < 1) {
      high += 1 - low;
      low = 1;
    }
  };
  shift(rect.top, rect.bottom, rows);
  shift(rect.left, rect.right, kScreenCols);
  rect.bottom = std::min(rect.bottom, rows);
  rect.right = std::min(rect.right, kScreenCols);
  return rect;
}

// Makes the current entry a selectable one when the menu has any; true when it moved.
bool FixCurrent(Menu& menu) {
  const std::size_t n = menu.items.size();
  if (n == 0) return false;
  if (menu.current < n && menu.items[menu.current].Selectable()) return false;
  // The search runs forward from the old position and wraps, so the nearest following entry is
  // taken. When none can be selected, current stays as it is.
  std::size_t start = menu.current < n ? menu.current : 0;
  for (std::size_t step = 0; step < n; ++step) {
    std::size_t i = (start + step) % n;
    if (menu.items[i].Selectable()) {
      menu.current = i;
      menu.sub_open = false;
      return true;
    }
  }
  return false;
}

// The pull-down the model says is open below `menu`, or null.
Menu* OpenSub(Menu& menu) {
  if (!menu.sub_open || menu.current >= menu.items.size()) return nullptr;
  MenuItem& item = menu.items[menu.current];
  return item.Selectable() ? item.sub.get() : nullptr;
}

}  // namespace

MenuColours MenuColours::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
  MenuColours c;
  c.frame = bytes[0];
  c.title = bytes[1];
  c.item = bytes[2];
  c.selected = bytes[3];
  c.separator = bytes[4];
  c.hot = bytes[5];
  c.disabled = bytes[6];
  c.selected_hot = bytes[7];
  return c;
}

MenuRunner::MenuRunner(Kit& kit, Menu& menu, const MenuColours& colours)
    : kit_(kit), menu_(menu), colours_(colours) {}

MenuRunner::~MenuRunner() {
  // Leave windows alone that someone else has covered; the stack still owns them.
  while (!levels_.empty() && kit_.windows().Top() == levels_.back().window) {
    kit_.windows().EraseTop();
    levels_.pop_back();
  }
}

void MenuRunner::OpenLevel(Menu& menu, const Level* parent) {
  const int rows = kit_.screen().Rows();
  Level level;
  level.menu = &menu;
  const bool bar = menu.orientation == MenuOrientation::kBar;
  const bool framed = !(bar && parent == nullptr);  // only a top bar goes without a frame

  // Inside size.
  int inner_w = 0;
  int inner_h = 1;
  if (bar) {
    inner_w = 1;
    for (const MenuItem& item : menu.items) inner_w += item.separator ? 1 : TextWidth(item) + 2;
    inner_w += 1;
  } else {
    for (const MenuItem& item : menu.items) inner_w = std::max(inner_w, TextWidth(item));
    // Two columns go to the blanks around the label and, if an entry has a pull-down, two more
    // leave room for the mark in the last column. A longest label of 9 then gives 13, and the
    // frame makes it 15.
    inner_w += 2 + (AnySub(menu) ? 2 : 0);
    inner_w = std::max(inner_w, static_cast<int>(menu.title.size()) + 4);
    inner_h = std::max<int>(1, static_cast<int>(menu.items.size()));
  }
  const int frame = framed ? 2 : 0;
  const int width = std::min(inner_w + frame, kScreenCols);
  const int height = inner_h + frame;

  // Where it goes.
  int top;
  int left;
  if (menu.row > 0 || menu.col > 0) {
    top = std::max(menu.row, 1);
    left = std::max(menu.col, 1);
  } else if (parent == nullptr) {
    // Centred: a box 7 rows high on 25 rows starts at (25 - 7) / 2 + 1 = 10 and ends at 16, with
    // nine rows clear above and below.
    top = bar ? 1 : (rows - height) / 2 + 1;
    left = bar ? 1 : (kScreenCols - width) / 2 + 1;
  } else {
    const ScreenRect& cell = parent->cells[parent->menu->current];
    if (parent->menu->orientation == MenuOrientation::kBar) {
      top = parent->outer.bottom + 1;
      left = cell.left;
    } else {
      // One row up for the frame, so the pull-down's first entry lands on the same row as the
      // entry that opened it, unless Fit has to move it.
      top = cell.top - 1;
      left = parent->outer.right + 1;
    }
  }
  if (bar && !framed) {
    level.outer = ScreenRect{top, left, top, kScreenCols};
  } else {
    level.outer = Fit(ScreenRect{top, left, top + height - 1, left + width - 1}, rows);
  }

  // The cells of each entry.
  const ScreenRect& o = level.outer;
  const int first_row = o.top + (framed ? 1 : 0);
  const int first_col = o.left + (framed ? 1 : 0);
  const int last_col = o.right - (framed ? 1 : 0);
  int x = first_col + 1;
  // Cells and items share their indexes, so each entry gets a cell and no entry may be added or
  // removed while its menu is shown. A box entry that falls below the inside of the frame gets an
  // empty cell, which DrawItem skips.
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    ScreenRect cell;
    if (bar) {
      int w = item.separator ? 1 : TextWidth(item) + 2;
      cell = ScreenRect{first_row, x, first_row, std::min(x + w - 1, last_col)};
      x += w;
    } else {
      int row = first_row + static_cast<int>(i);
      cell = row <= o.bottom - (framed ? 1 : 0) ? ScreenRect{row, first_col, row, last_col}
                                                : ScreenRect{row, 1, row, 0};
    }
    level.cells.push_back(cell);
  }

  std::string title = menu.title.empty() ? std::string() : " " + menu.title + " ";
  std::uint8_t flags = kWinClear | kWinSaveBeneath | (framed ? kWinFrame : 0);
  level.window = &kit_.windows().Open(
      o, flags, WindowColors{colours_.item, colours_.frame, colours_.title}, title);
  // `parent` can point into levels_, and the push may move its elements, so it must not be used
  // from here on.
  levels_.push_back(std::move(level));
  DrawLevel(levels_.back());
}

void MenuRunner::CloseLevelsAbove(std::size_t depth) {
  // Levels 0 to depth stay. The model's flags are left alone; callers that want the pull-down to
  // remain closed clear sub_open themselves.
  while (levels_.size() > depth + 1) {
    assert(kit_.windows().Top() == levels_.back().window &&
           "a menu's pull-downs must be the top windows when they are closed");
    kit_.windows().EraseTop();
    levels_.pop_back();
  }
}

void MenuRunner::Sync() {
  // The path of menus the model says are showing.
  std::vector<Menu*> path;
  for (Menu* menu = &menu_; menu != nullptr; menu = OpenSub(*menu)) {
    // This must come before OpenSub looks at the menu: moving off an entry that has become
    // disabled also clears sub_open, so no pull-down hangs from it.
    FixCurrent(*menu);
    path.push_back(menu);
  }
  std::size_t keep = 0;
  // Counts the levels that already match, from the top. Showing bar and File while the model wants
  // bar and Edit keeps 1: File closes, the bar is redrawn and Edit opens.
  while (keep < levels_.size() && keep < path.size() && levels_[keep].menu == path[keep]) {
    ++keep;
  }
  if (keep == 0 && !levels_.empty()) {
    Close();
  } else if (keep > 0) {
    CloseLevelsAbove(keep - 1);
  }
  for (Level& level : levels_) DrawLevel(level);
  for (std::size_t i = levels_.size(); i < path.size(); ++i) {
    OpenLevel(*path[i], levels_.empty() ? nullptr : &levels_.back());
  }
}

void MenuRunner::DrawLevel(const Level& level) {
  for (std::size_t i = 0; i < level.menu->items.size(); ++i) DrawItem(level, i);
}

void MenuRunner::DrawItem(const Level& level, std::size_t index) {
  const ScreenRect& cell = level.cells[index];
  if (cell.Empty()) return;
  const MenuItem& item = level.menu->items[index];
  const bool bar = level.menu->orientation == MenuOrientation::kBar;
  Painter paint(kit_.screen(), cell);
  const FrameChars& chars = kit_.windows().Style().frame;
  if (item.separator) {
    if (bar) {
      paint.Put(WindowPos{1, 1}, Cell{chars.vertical, colours_.separator});
      return;
    }
    paint.Fill(WindowPos{1, 1}, 1, cell.Width(), chars.horizontal, colours_.separator);
    // With single-line frames the divider joins the frame on both sides.
    if (chars == FrameChars::Single() && level.outer.left < cell.left) {
      const Attr frame = kit_.windows().Style().solid_frames
                             ? static_cast<Attr>(colours_.frame & 0xF0)
                             : colours_.frame;
      Painter edge(kit_.screen(), ScreenRect{cell.top, cell.left - 1, cell.top, cell.right + 1});
      edge.Put(WindowPos{1, 1}, Cell{kTeeRight, frame});
      edge.Put(WindowPos{1, cell.Width() + 2}, Cell{kTeeLeft, frame});
    }
    return;
  }
  const bool current = index == level.menu->current && item.Selectable();
  const Attr base = !item.enabled ? colours_.disabled : current ? colours_.selected : colours_.item;
  const Attr hot = !item.enabled ? colours_.disabled
                   : current     ? colours_.selected_hot
                                 : colours_.hot;
  paint.Fill(WindowPos{1, 1}, 1, cell.Width(), ' ', base);
  paint.Write(WindowPos{1, 2}, item.text, base);
  if (item.hot < item.text.size()) {
    paint.Put(WindowPos{1, 2 + static_cast<int>(item.hot)},
              Cell{static_cast<std::uint8_t>(item.text[item.hot]), hot});
  }
  if (item.sub && !bar) paint.Put(WindowPos{1, cell.Width()}, Cell{kSubMenuMark, base});
}

void MenuRunner::PlaceCursor() {
  if (levels_.empty()) return;
  const Level& level = levels_.back();
  if (level.menu->current >= level.cells.size()) return;
  const ScreenRect& cell = level.cells[level.menu->current];
  kit_.screen().SetCursor(ScreenPos{cell.top, std::min(cell.left + 1, cell.right)});
}

void MenuRunner::Highlight(const MenuRunOptions& options) {
  PlaceCursor();
  if (levels_.empty()) return;
  const Menu& menu = *levels_.back().menu;
  const MenuItem* item = menu.Current();
  if (item == nullptr || !item->Selectable()) return;
  // A hook replaces the speech: with on_highlight set, nothing is spoken here even if menu speech
  // is on.
  if (options.on_highlight) {
    options.on_highlight(*item);
  } else if (kit_.speech().menus) {
    // The talking cursor for menus.
    kit_.Speak(TrimBlanks(item->text));
  }
}

bool MenuRunner::Move(Level& level, int step) {
  Menu& menu = *level.menu;
  const std::size_t n = menu.items.size();
  if (n == 0) return false;
  std::size_t i = menu.current < n ? menu.current : 0;
  for (std::size_t tries = 0; tries < n; ++tries) {
    // Adding n before subtracting keeps the unsigned index from wrapping below 0: with 4 entries,
    // a step back from 0 gives (0 + 4 - 1) % 4 = 3, and a step forward from 3 gives 0.
    i = step > 0 ? (i + 1) % n : (i + n - 1) % n;
    if (menu.items[i].Selectable()) break;
  }
  // After n steps the search is back where it began, so a menu with one selectable entry reports
  // no move when that entry is already current.
  if (i == menu.current || !menu.items[i].Selectable()) return false;
  std::size_t old = menu.current;
  menu.current = i;
  menu.sub_open = false;
  if (old < n) DrawItem(level, old);
  DrawItem(level, i);
  return true;
}

bool MenuRunner::Jump(Level& level, bool to_last) {
  Menu& menu = *level.menu;
  const std::size_t n = menu.items.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = to_last ? n - 1 - k : k;
    if (!menu.items[i].Selectable()) continue;
    if (i == menu.current) return false;
    std::size_t old = menu.current;
    menu.current = i;
    menu.sub_open = false;
    if (old < n) DrawItem(level, old);
    DrawItem(level, i);
    return true;
  }
  return false;
}

std::size_t MenuRunner::BarDepth() const {
  for (std::size_t d = levels_.size(); d-- > 0;) {
    if (levels_[d].menu->orientation == MenuOrientation::kBar) return d;
  }
  return levels_.size();
}

void MenuRunner::OpenCurrent(const MenuRunOptions& options) {
  Menu& menu = *levels_.back().menu;
  const MenuItem* item = menu.Current();
  if (item == nullptr || !item->Selectable() || !item->sub) return;
  // The flag and Sync do the opening, not OpenLevel directly: a pull-down whose own sub_open is
  // still set brings back its deeper pull-down as well. levels_ may grow here, so a caller's Level
  // references must not be used afterwards.
  menu.sub_open = true;
  Sync();
  Highlight(options);
}

void MenuRunner::StepBar(int step, const MenuRunOptions& options) {
  const std::size_t bar = BarDepth();
  if (bar >= levels_.size()) return;
  // Noted before anything closes, because the neighbour's pull-down opens only if one was open.
  // Stepping right from an open File menu thus lands in the open Edit menu, if Edit has one.
  const bool was_open = levels_.size() > bar + 1;
  levels_[bar].menu->sub_open = false;
  CloseLevelsAbove(bar);
  Move(levels_[bar], step);
  const MenuItem* item = levels_[bar].menu->Current();
  if (was_open && item != nullptr && item->sub) {
    OpenCurrent(options);
  } else {
    Highlight(options);
  }
}

bool MenuRunner::ChooseOrOpen(std::size_t depth, std::size_t index, const MenuRunOptions& options,
                              MenuResult& result) {
  Level& level = levels_[depth];
  Menu& menu = *level.menu;
  if (index >= menu.items.size() || !menu.items[index].Selectable()) {
    kit_.screen().Bell();
    return false;
  }
  // A level deeper than this one belongs to its current entry, so the same index means that
  // entry's pull-down already shows.
  const bool already_open = menu.current == index && levels_.size() > depth + 1;
  if (!already_open) {
    menu.sub_open = false;
    CloseLevelsAbove(depth);
    std::size_t old = menu.current;
    menu.current = index;
    if (old < menu.items.size()) DrawItem(level, old);
    DrawItem(level, index);
  }
  MenuItem& item = menu.items[index];
  if (item.sub) {
    if (already_open) {
      // Back into the open pull-down: close what lies deeper than it.
      Menu& sub = *levels_[depth + 1].menu;
      sub.sub_open = false;
      CloseLevelsAbove(depth + 1);
      Highlight(options);
    } else {
      OpenCurrent(options);
    }
    return false;
  }
  // The result is filled in only here, where true ends Run. `item` points into the menu tree and
  // not to a copy.
  result.outcome = MenuOutcome::kChosen;
  result.key = item.key;
  result.item = &item;
  return true;
}

MenuResult MenuRunner::Run(const MenuRunOptions& options) {
  MenuResult result;
  Screen& screen = kit_.screen();
  const CursorShape shape = screen.Shape();
  // Speech leaves the cursor on the bar for screen readers.
  if (!options.show_cursor && !kit_.Speaking()) screen.SetCursorShape(CursorShape::kHidden);
  Sync();
  Highlight(options);

  for (bool done = false; !done;) {
    PlaceCursor();
    const Key key = kit_.WaitKey();
    // Tested before the switch, so a caller's exit key takes precedence over the menu's own use of
    // that key.
    if (std::find(options.exit_keys.begin(), options.exit_keys.end(), key) !=
        options.exit_keys.end()) {
      result.outcome = MenuOutcome::kExitKey;
      result.exit_key = key;
      break;
    }
    const std::size_t depth = levels_.size() - 1;
    Level& active = levels_.back();
    Menu& menu = *active.menu;
    const bool in_bar = menu.orientation == MenuOrientation::kBar;
    const MenuItem* current = menu.Current();

    switch (key) {
      case kKeyUp:
      case kKeyDown:
      case kKeyWheelUp:
      case kKeyWheelDown: {
        const bool up = key == kKeyUp || key == kKeyWheelUp;
        if (!in_bar) {
          if (Move(active, up ? -1 : 1)) Highlight(options);
        } else if (!up && key == kKeyDown) {
          OpenCurrent(options);
        }
        break;
      }
      case kKeyLeft:
      case kKeyRight: {
        const int step = key == kKeyLeft ? -1 : 1;
        // Tried in order: a bar moves along itself, Right opens the entry's pull-down, Left
        // returns to the box that opened this one, and whatever is left steps the nearest bar
        // above. Without a bar, StepBar does nothing.
        if (in_bar) {
          if (Move(active, step)) Highlight(options);
        } else if (step > 0 && current != nullptr && current->sub) {
          OpenCurrent(options);
        } else if (step < 0 && depth > 0 &&
                   levels_[depth - 1].menu->orientation == MenuOrientation::kBox) {
          levels_[depth - 1].menu->sub_open = false;
          CloseLevelsAbove(depth - 1);
          Highlight(options);
        } else {
          StepBar(step, options);
        }
        break;
      }
      case kKeyHome:
      case kKeyEnd:
      case kKeyPgUp:
      case kKeyPgDn:
        if (Jump(active, key == kKeyEnd || key == kKeyPgDn)) Highlight(options);
        break;
      case kKeyEnter:
        done = ChooseOrOpen(depth, menu.current, options, result);
        break;
      case kKeyEsc:
      case kKeyMouseRight:
        if (depth == 0) {
          result.outcome = MenuOutcome::kEscape;
          done = true;
        } else {
          levels_[depth - 1].menu->sub_open = false;
          CloseLevelsAbove(depth - 1);
          Highlight(options);
        }
        break;
      case kKeyF1:
        if (options.on_help && current != nullptr && current->Selectable()) {
          options.on_help(current->help);
        }
        break;
      case kKeyMouseLeft: {
        const ScreenPos pos = kit_.mouse().pos;
        bool inside = false;
        // Deepest level first, because a pull-down may lie over its parents. The first menu that
        // contains the point settles the click, even when it hits a frame, divider or disabled
        // entry and nothing happens.
        for (std::size_t d = levels_.size(); d-- > 0 && !inside;) {
          if (!levels_[d].outer.Contains(pos)) continue;
          inside = true;
          const std::vector<ScreenRect>& cells = levels_[d].cells;
          for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].Contains(pos) && levels_[d].menu->items[i].Selectable()) {
              done = ChooseOrOpen(d, i, options, result);
              // Leaves at once, since ChooseOrOpen may have closed or opened levels and `cells`
              // refers into one of them.
              break;
            }
          }
        }
        if (!inside && levels_.size() > 1) {
          menu_.sub_open = false;
          CloseLevelsAbove(0);
          Highlight(options);
        }
        break;
      }
      default: {
        // Alt + the hot letter of a top bar entry reaches it from anywhere.
        if (char alt = AltKeyLetter(key); alt != 0 && menu_.orientation == MenuOrientation::kBar) {
          for (std::size_t i = 0; i < menu_.items.size(); ++i) {
            if (menu_.items[i].Selectable() && menu_.items[i].HotLetter() == alt) {
              done = ChooseOrOpen(0, i, options, result);
              break;
            }
          }
          // Under a top bar an Alt letter ends here without a match too, so it is not tried as a
          // plain letter in the active menu.
          break;
        }
        if (!IsCharKey(key)) break;
        // Plain letters search only the innermost open menu, and the first match wins. Both sides
        // are upper-cased, so q finds "~Quit".
        const char letter = ToUpper(static_cast<char>(KeyChar(key)));
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
          if (menu.items[i].Selectable() && menu.items[i].HotLetter() == letter) {
            done = ChooseOrOpen(depth, i, options, result);
            break;
          }
        }
        break;
      }
    }
  }
  // The windows are left open, so the caller can show something over the menu or run it again;
  // Close() or the destructor removes them.
  screen.SetCursorShape(shape);
  kit_.Refresh();
  return result;
}

void MenuRunner::HideSubMenus() {
  // sub_open is left set in the model, which is how ShowSubMenus knows what to bring back.
  if (!levels_.empty()) CloseLevelsAbove(0);
}

void MenuRunner::ShowSubMenus() {
  Sync();
}

void MenuRunner::Close() {
  while (!levels_.empty()) {
    assert(kit_.windows().Top() == levels_.back().window &&
           "a menu's windows must be the top windows when it is closed");
    kit_.windows().EraseTop();
    levels_.pop_back();
  }
}

MenuResult PopUpMenu(Kit& kit, Menu& menu, const MenuColours& colours,
                     const MenuRunOptions& options) {
  MenuRunner runner(kit, menu, colours);
  MenuResult result = runner.Run(options);
  runner.Close();
  return result;
}

}  // namespace poread::platform
