/*
 * Scrolls a bar through a numbered list and reports what the user picked. PickList holds the
 * position, the current entry and the entry on the top row, both counted from 1; the moving
 * methods change it and finish with Clamp, which keeps the bar in view. RunPickList puts such a
 * list in a window, feeds it keys and acts on the action each one yields. MoveTo and Page only
 * change the position, so a redraw must follow them: HandleKey does its own, other callers must
 * call Draw.
 */
#include "platform/kit/pick_list.h"

#include <algorithm>

#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"

namespace poread::platform {
namespace {

constexpr std::uint8_t kArrowUp = 0x18;
constexpr std::uint8_t kArrowDown = 0x19;
constexpr int kMinInnerWidth = 10;

// Skips leading blanks, so indented entries still answer to their letter; an empty or blank entry
// gives 0.
char FirstLetter(const std::string& text) {
  for (char c : text) {
    if (c != ' ') return ToUpper(c);
  }
  return 0;
}

}  // namespace

// The byte order is fixed by this mapping: entries come before the frame here, unlike in
// MenuColours, so the two sets cannot be read from the same bytes.
PickColours PickColours::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
  PickColours c;
  c.item = bytes[0];
  c.frame = bytes[1];
  c.title = bytes[2];
  c.selected = bytes[3];
  c.hot = bytes[4];
  c.scroll = bytes[5];
  c.status = bytes[6];
  return c;
}

PickList::PickList(Screen& screen, const ScreenRect& area, const PickListSpec& spec,
                   const PickColours& colours, PickPosition start)
    : screen_(screen), area_(area), spec_(spec), colours_(colours), pos_(start) {
  // A start position kept from an earlier run may not fit a list that has since shrunk, so it is
  // corrected before any drawing.
  Clamp();
}

void PickList::Clamp() {
  const std::int32_t count = std::max<std::int32_t>(spec_.count, 0);
  const std::int32_t page = std::max(PageRows(), 1);
  if (count == 0) {
    pos_ = PickPosition{};
    return;
  }
  pos_.current = std::clamp<std::int32_t>(pos_.current, 1, count);
  const std::int32_t last_top = std::max<std::int32_t>(1, count - page + 1);
  // The lower bound keeps the bar from falling below the last row, the upper one from rising above
  // the first. The next line then avoids blank rows at the end: with 20 entries, 5 rows, current
  // 20 and top 20, top passes this clamp and is cut to 16.
  pos_.top = std::clamp<std::int32_t>(pos_.top, std::max(1, pos_.current - page + 1), pos_.current);
  pos_.top = std::min(pos_.top, last_top);
}

std::string PickList::CurrentText() const {
  return spec_.count > 0 && spec_.item_text ? spec_.item_text(pos_.current) : std::string();
}

void PickList::Draw() {
  Painter paint(screen_, area_);
  const int width = area_.Width();
  for (int row = 1; row <= PageRows(); ++row) {
    const std::int32_t index = pos_.top + row - 1;
    if (index > spec_.count || spec_.count <= 0) {
      // Rows past the last entry are painted too, so nothing from an earlier draw stays there.
      paint.Fill(WindowPos{row, 1}, 1, width, ' ', colours_.item);
      continue;
    }
    const bool current = index == pos_.current;
    const Attr base = current ? colours_.selected : colours_.item;
    const std::string text = spec_.item_text ? spec_.item_text(index) : std::string();
    paint.Fill(WindowPos{row, 1}, 1, width, ' ', base);
    paint.Write(WindowPos{row, 2}, std::string_view(text).substr(0, std::max(width - 2, 0)), base);
    if (spec_.hot_first_letter && !current) {
      const std::size_t at = text.find_first_not_of(' ');
      // The same limit as the cut text above, so a hot letter is not painted beyond the visible
      // part of the entry.
      if (at != std::string::npos && static_cast<int>(at) < width - 2) {
        paint.Put(WindowPos{row, 2 + static_cast<int>(at)},
                  Cell{static_cast<std::uint8_t>(text[at]), colours_.hot});
      }
    }
  }
  paint.SetCursor(WindowPos{pos_.current - pos_.top + 1, 2});
}

bool PickList::MoveTo(std::int32_t index) {
  if (spec_.count <= 0) return false;
  const PickPosition before = pos_;
  pos_.current = std::clamp<std::int32_t>(index, 1, spec_.count);
  if (pos_.current < pos_.top) pos_.top = pos_.current;
  // Scrolls just far enough to show the entry: with 5 rows and top 1, moving to 6 gives top 2.
  if (pos_.current > pos_.top + PageRows() - 1) pos_.top = pos_.current - PageRows() + 1;
  Clamp();
  // False when nothing changed, for instance Up on the first entry; HandleKey then skips the
  // redraw.
  return !(pos_ == before);
}

bool PickList::Page(int direction) {
  if (spec_.count <= 0) return false;
  const PickPosition before = pos_;
  const std::int32_t page = PageRows();
  const std::int32_t last_top = std::max<std::int32_t>(1, spec_.count - page + 1);
  // The bar keeps its row while the page turns. With 12 entries, 5 rows, top 1 and current 3,
  // paging down gives top 6 and current 8, then top 8 (the last possible) and current 10, and a
  // third press moves the bar to 12.
  const std::int32_t row = pos_.current - pos_.top;
  if (direction > 0) {
    if (pos_.top == last_top) {
      pos_.current = spec_.count;  // last page already: the bar goes to the end
    } else {
      pos_.top = std::min(pos_.top + page, last_top);
      pos_.current = std::min(pos_.top + row, spec_.count);
    }
  } else {
    if (pos_.top == 1) {
      pos_.current = 1;
    } else {
      pos_.top = std::max(pos_.top - page, 1);
      pos_.current = pos_.top + row;
    }
  }
  Clamp();
  return !(pos_ == before);
}

PickAction PickList::HandleKey(Key key, ScreenPos mouse) {
  // With no entries there is nothing to choose or move to, so only the cancelling keys have an
  // effect.
  if (spec_.count <= 0) {
    return key == kKeyEsc || key == kKeyMouseRight ? PickAction::kCancel : PickAction::kNone;
  }
  bool moved = false;
  switch (key) {
    case kKeyUp:
    case kKeyWheelUp:
      moved = MoveTo(pos_.current - 1);
      break;
    case kKeyDown:
    case kKeyWheelDown:
      moved = MoveTo(pos_.current + 1);
      break;
    case kKeyPgUp:
      moved = Page(-1);
      break;
    case kKeyPgDn:
      moved = Page(+1);
      break;
    case kKeyHome:
    case kKeyCtrlPgUp:
      moved = MoveTo(1);
      break;
    case kKeyEnd:
    case kKeyCtrlPgDn:
      moved = MoveTo(spec_.count);
      break;
    case kKeyEnter:
      return PickAction::kChosen;
    case kKeyEsc:
    case kKeyMouseRight:
      return PickAction::kCancel;
    case kKeyF1:
      return PickAction::kHelp;
    case kKeyMouseLeft: {
      if (!area_.Contains(mouse)) return PickAction::kNone;
      // The row inside the area is counted from 0 here: with top 6, a click on the third row means
      // entry 8.
      const std::int32_t index = pos_.top + (mouse.row - area_.top);
      if (index > spec_.count) return PickAction::kNone;
      // A click on another entry only moves the bar there; it takes a second click, now on the
      // current entry, to choose it.
      if (index == pos_.current) return PickAction::kChosen;
      moved = MoveTo(index);
      break;
    }
    default: {
      if (!spec_.hot_first_letter || !IsCharKey(key) || !spec_.item_text) break;
      const char letter = ToUpper(static_cast<char>(KeyChar(key)));
      for (std::int32_t step = 1; step <= spec_.count; ++step) {
        // Searches from the entry after the current one and wraps round, so pressing a letter
        // again walks through its matches. With 5 entries and current 4 the order is 5, 1, 2, 3,
        // 4; the current entry comes last and counts as no move.
        const std::int32_t index = (pos_.current - 1 + step) % spec_.count + 1;
        if (FirstLetter(spec_.item_text(index)) == letter) {
          moved = MoveTo(index);
          break;
        }
      }
      break;
    }
  }
  if (!moved) return PickAction::kNone;
  Draw();
  return PickAction::kMoved;
}

namespace {

// The arrows and the count on the frame of a running list's window.
void DrawFrameMarks(Kit& kit, Window& window, const PickList& list, const PickListSpec& spec,
                    const PickColours& colours) {
  // Drawn first, since the marks are written over the frame and depend on the position; calling
  // this after each move keeps them in step with the list.
  window.DrawFrame();
  const ScreenRect outer = window.Outer();
  const ScreenRect& area = list.Area();
  Painter paint(kit.screen(), outer);
  const PickPosition pos = list.Position();
  const int right = outer.Width();
  if (pos.top > 1) {
    paint.Put(WindowPos{area.top - outer.top + 1, right}, Cell{kArrowUp, colours.scroll});
  }
  if (pos.top + list.PageRows() - 1 < spec.count) {
    paint.Put(WindowPos{area.bottom - outer.top + 1, right}, Cell{kArrowDown, colours.scroll});
  }
  if (spec.count > list.PageRows()) {
    const std::string text =
        " " + std::to_string(pos.current) + "/" + std::to_string(spec.count) + " ";
    // Leaves one frame cell before the corner: with width 20 and a text of 6, it fills columns 13
    // to 18. A text that would reach the left corner is left out.
    const int col = right - 1 - static_cast<int>(text.size());
    if (col > 1) paint.Write(WindowPos{outer.Height(), col}, text, colours.status);
  }
}

}  // namespace

PickResult RunPickList(Kit& kit, const PickListSpec& spec, const PickColours& colours,
                       PickPosition& position) {
  PickResult result;
  // Returns before any window is opened and leaves the caller's position alone.
  if (spec.count <= 0) return result;
  Screen& screen = kit.screen();
  const int rows = screen.Rows();

  int inner_w = spec.width;
  if (inner_w <= 0) {
    std::size_t widest = 0;
    for (std::int32_t i = 1; i <= spec.count && spec.item_text; ++i) {
      widest = std::max(widest, spec.item_text(i).size());
    }
    inner_w = static_cast<int>(widest) + 2;
  }
  inner_w = std::max({inner_w, static_cast<int>(spec.title.size()) + 4, kMinInnerWidth});
  // Applied after the minimums, so the screen's width wins over a long title or entry.
  inner_w = std::min(inner_w, kScreenCols - 2);
  int inner_h = spec.height > 0 ? spec.height : spec.count;
  inner_h = std::clamp<int>(std::min<std::int32_t>(inner_h, spec.count), 1, rows - 2);

  const int width = inner_w + 2;
  const int height = inner_h + 2;
  int top = spec.row > 0 ? spec.row : (rows - height) / 2 + 1;
  int left = spec.col > 0 ? spec.col : (kScreenCols - width) / 2 + 1;
  // Pushes a window that would run off the screen back onto it: with 25 rows and a height of 7, a
  // requested row of 22 becomes 19.
  top = std::clamp(top, 1, rows - height + 1);
  left = std::clamp(left, 1, kScreenCols - width + 1);

  const std::string title = spec.title.empty() ? std::string() : " " + spec.title + " ";
  ScopedWindow window(kit.windows(), ScreenRect{top, left, top + height - 1, left + width - 1},
                      kWinFrame | kWinClear | kWinSaveBeneath,
                      WindowColors{colours.item, colours.frame, colours.title}, title);
  const CursorShape shape = screen.Shape();
  // Speech leaves the cursor on the bar for screen readers.
  if (!spec.show_cursor && !kit.Speaking()) screen.SetCursorShape(CursorShape::kHidden);

  PickList list(screen, window->Inner(), spec, colours, position);
  list.Draw();
  DrawFrameMarks(kit, window.get(), list, spec, colours);
  // A caller's hook replaces the built-in speech, so a hook that wants the entry spoken must do
  // that itself.
  auto highlight = [&] {
    if (spec.on_highlight) {
      spec.on_highlight(list.Position().current, list.CurrentText());
    } else if (kit.speech().lists) {
      // The talking cursor for lists.
      kit.Speak(TrimBlanks(list.CurrentText()));
    }
  };
  highlight();

  const ScreenRect outer = window->Outer();
  const ScreenPos up_mark{list.Area().top, outer.right};
  const ScreenPos down_mark{list.Area().bottom, outer.right};
  for (bool done = false; !done;) {
    const Key key = kit.WaitKey();
    // Tested before the list sees the key, so a caller can take over even a key the list uses
    // itself, such as Enter.
    if (std::find(spec.exit_keys.begin(), spec.exit_keys.end(), key) != spec.exit_keys.end()) {
      result.outcome = PickOutcome::kExitKey;
      result.exit_key = key;
      break;
    }
    PickAction action;
    const ScreenPos mouse = kit.mouse().pos;
    // The marks sit on the frame, outside the list's area, where HandleKey would ignore the click.
    if (key == kKeyMouseLeft && (mouse == up_mark || mouse == down_mark)) {
      action = list.Page(mouse == up_mark ? -1 : +1) ? PickAction::kMoved : PickAction::kNone;
      if (action == PickAction::kMoved) list.Draw();
    } else {
      action = list.HandleKey(key, mouse);
    }
    switch (action) {
      case PickAction::kMoved:
        DrawFrameMarks(kit, window.get(), list, spec, colours);
        highlight();
        break;
      case PickAction::kChosen:
        result.outcome = PickOutcome::kChosen;
        result.index = list.Position().current;
        done = true;
        break;
      case PickAction::kCancel:
        result.outcome = PickOutcome::kCancel;
        done = true;
        break;
      case PickAction::kHelp:
        if (spec.on_help) spec.on_help(spec.help, list.Position().current);
        break;
      case PickAction::kNone:
        break;
    }
  }
  // Written back however the loop ended, cancelling included, so the next run can start on the
  // same entry.
  position = list.Position();
  screen.SetCursorShape(shape);
  return result;
}

}  // namespace poread::platform
