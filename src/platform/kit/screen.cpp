/*
 * Keeps the screen as one row-by-row array of cells and does all drawing in memory. Fills,
 * scrolls, saves and restores go through At and Put, whose bounds checks guard the array index.
 * Painter adds a second, narrower clip and a movable origin on top, then hands the clipped work to
 * the Screen it points to, which must therefore outlive it.
 */
#include "platform/kit/screen.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace poread::platform {

namespace {

bool ValidRows(int rows) {
  return rows == kRows25 || rows == kRows43 || rows == kRows50;
}

}  // namespace

// Rectangles that do not meet give bottom < top or right < left, which counts as empty, so loops
// over the result simply do not run.
ScreenRect ScreenRect::Intersect(const ScreenRect& other) const {
  return ScreenRect{std::max(top, other.top), std::max(left, other.left),
                    std::min(bottom, other.bottom), std::min(right, other.right)};
}

Screen::Screen(int rows) : rows_(rows), cells_(static_cast<std::size_t>(rows) * kScreenCols) {
  assert(ValidRows(rows));
}

// Old contents are not carried over, and the cursor goes home because its row may no longer exist.
// Cursor shape, pending bells and tone are kept.
void Screen::Resize(int rows) {
  assert(ValidRows(rows));
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(rows) * kScreenCols, Cell{});
  cursor_ = ScreenPos{1, 1};
}

Cell Screen::At(ScreenPos pos) const {
  if (!Bounds().Contains(pos)) return Cell{};
  // Row 2, column 1 is index 80; the bounds test must come first, since a position outside could
  // otherwise index another row's cell or leave the array.
  return cells_[static_cast<std::size_t>(pos.row - 1) * kScreenCols + (pos.col - 1)];
}

void Screen::Put(ScreenPos pos, Cell cell) {
  if (!Bounds().Contains(pos)) return;
  cells_[static_cast<std::size_t>(pos.row - 1) * kScreenCols + (pos.col - 1)] = cell;
}

void Screen::Write(ScreenPos pos, std::string_view text, Attr attr) {
  if (pos.row < 1 || pos.row > rows_) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int col = pos.col + static_cast<int>(i);
    if (col > kScreenCols) break;
    // Characters left of column 1 are skipped but still use up their place: "ABCD" written at
    // column -1 shows C in column 1 and D in column 2.
    if (col >= 1) Put(ScreenPos{pos.row, col}, Cell{static_cast<std::uint8_t>(text[i]), attr});
  }
}

void Screen::WriteAttr(ScreenPos pos, int count, Attr attr) {
  for (int i = 0; i < count; ++i) {
    const ScreenPos p{pos.row, pos.col + i};
    if (!Bounds().Contains(p)) continue;
    Cell cell = At(p);
    cell.attr = attr;
    Put(p, cell);
  }
}

void Screen::Fill(const ScreenRect& rect, std::uint8_t ch, Attr attr) {
  const ScreenRect r = rect.Intersect(Bounds());
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) Put(ScreenPos{row, col}, Cell{ch, attr});
  }
}

void Screen::Clear(Attr attr) {
  Fill(Bounds(), ' ', attr);
}

void Screen::Scroll(const ScreenRect& rect, int lines, Attr fill) {
  // Clipping comes first, so the height compared below is the visible one and cells outside the
  // screen never scroll in.
  const ScreenRect r = rect.Intersect(Bounds());
  if (r.Empty() || lines == 0) return;
  if (std::abs(lines) >= r.Height()) {
    Fill(r, ' ', fill);
    return;
  }
  if (lines > 0) {
    // Copying runs from the top so that each source row is read before it is overwritten. For rows
    // 5 to 10 and lines = 2, rows 5 to 8 take rows 7 to 10, and rows 9 and 10 are blanked.
    for (int row = r.top; row <= r.bottom - lines; ++row) {
      for (int col = r.left; col <= r.right; ++col) {
        Put(ScreenPos{row, col}, At(ScreenPos{row + lines, col}));
      }
    }
    Fill(ScreenRect{r.bottom - lines + 1, r.left, r.bottom, r.right}, ' ', fill);
  } else {
    const int n = -lines;
    // Moving down needs the opposite order, from the bottom up, for the same reason.
    for (int row = r.bottom; row >= r.top + n; --row) {
      for (int col = r.left; col <= r.right; ++col) {
        Put(ScreenPos{row, col}, At(ScreenPos{row - n, col}));
      }
    }
    Fill(ScreenRect{r.top, r.left, r.top + n - 1, r.right}, ' ', fill);
  }
}

SavedRegion Screen::Save(const ScreenRect& rect) const {
  SavedRegion saved;
  saved.rect = rect.Intersect(Bounds());
  if (saved.rect.Empty()) return saved;
  saved.cells.reserve(static_cast<std::size_t>(saved.rect.Height()) * saved.rect.Width());
  for (int row = saved.rect.top; row <= saved.rect.bottom; ++row) {
    for (int col = saved.rect.left; col <= saved.rect.right; ++col) {
      saved.cells.push_back(At(ScreenPos{row, col}));
    }
  }
  return saved;
}

void Screen::Restore(const SavedRegion& saved) {
  const ScreenRect& r = saved.rect;
  if (r.Empty()) return;
  assert(saved.cells.size() == static_cast<std::size_t>(r.Height()) * r.Width());
  std::size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    // The index advances even when Put drops the cell, so the remaining cells stay aligned if the
    // screen has shrunk since the save.
    for (int col = r.left; col <= r.right; ++col) Put(ScreenPos{row, col}, saved.cells[i++]);
  }
}

void Screen::ToneOn(int hertz) {
  // Zero or a negative frequency is ignored and does not end a tone that is already on.
  if (hertz <= 0) return;
  tone_hz_ = hertz;
  Bell();
}

// Reading resets the count, so each bell is handed over once.
int Screen::TakeBells() {
  const int bells = bells_;
  bells_ = 0;
  return bells;
}

std::string Screen::RowText(int row) const {
  if (row < 1 || row > rows_) return {};
  std::string text(kScreenCols, ' ');
  for (int col = 1; col <= kScreenCols; ++col) {
    text[col - 1] = static_cast<char>(At(ScreenPos{row, col}).ch);
  }
  return text;
}

// The origin is taken from the rectangle before it is clipped, so positions do not shift when part
// of it lies off the screen.
Painter::Painter(Screen& screen, const ScreenRect& clip)
    : Painter(screen, clip, ScreenPos{clip.top, clip.left}) {}

Painter::Painter(Screen& screen, const ScreenRect& clip, ScreenPos origin)
    : screen_(&screen), clip_(clip.Intersect(screen.Bounds())), origin_(origin) {}

// Both systems count from 1, hence the - 1: with origin (5, 10), window cell (2, 3) is screen cell
// (6, 12).
ScreenPos Painter::ToScreen(WindowPos pos) const {
  return ScreenPos{origin_.row + pos.row - 1, origin_.col + pos.col - 1};
}

Painter Painter::Sub(WindowPos top_left, WindowPos bottom_right) const {
  const ScreenPos a = ToScreen(top_left);
  const ScreenPos b = ToScreen(bottom_right);
  const ScreenRect part{a.row, a.col, b.row, b.col};
  // The part's own corner stays the origin even where this painter's clip cuts it off, so its
  // contents are cropped, not moved.
  Painter sub(*screen_, part.Intersect(clip_), a);
  return sub;
}

Cell Painter::At(WindowPos pos) const {
  const ScreenPos p = ToScreen(pos);
  return clip_.Contains(p) ? screen_->At(p) : Cell{};
}

void Painter::Put(WindowPos pos, Cell cell) {
  const ScreenPos p = ToScreen(pos);
  // Screen::Put checks only the screen's edges, so the painter's own clip has to be tested here.
  if (clip_.Contains(p)) screen_->Put(p, cell);
}

void Painter::Write(WindowPos pos, std::string_view text, Attr attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(WindowPos{pos.row, pos.col + static_cast<int>(i)},
        Cell{static_cast<std::uint8_t>(text[i]), attr});
  }
}

void Painter::WriteAttr(WindowPos pos, int count, Attr attr) {
  for (int i = 0; i < count; ++i) {
    const ScreenPos p = ToScreen(WindowPos{pos.row, pos.col + i});
    if (clip_.Contains(p)) screen_->WriteAttr(p, 1, attr);
  }
}

void Painter::Fill(WindowPos pos, int rows, int cols, std::uint8_t ch, Attr attr) {
  if (rows <= 0 || cols <= 0) return;
  const ScreenPos a = ToScreen(pos);
  screen_->Fill(ScreenRect{a.row, a.col, a.row + rows - 1, a.col + cols - 1}.Intersect(clip_), ch,
                attr);
}

void Painter::Clear(Attr attr) {
  screen_->Fill(clip_, ' ', attr);
}

// Works on the clip rectangle alone; the origin plays no part and does not move with the contents.
void Painter::Scroll(int lines, Attr fill) {
  screen_->Scroll(clip_, lines, fill);
}

void Painter::SetCursor(WindowPos pos) {
  screen_->SetCursor(ToScreen(pos));
}

}  // namespace poread::platform
