/*
 * Draws windows straight onto a shared screen and undoes them from saved cells. Opening a window
 * saves what it will cover, darkens the shadow strips, optionally blanks the inside, then draws
 * the frame; later writes go through a painter limited to the inside. Each snapshot holds the
 * screen as it was at opening, including whatever lower windows had drawn, so the stack erases
 * only from the top. The scoped wrapper ties one such open and erase to a C++ scope.
 */
#include "platform/kit/window.h"

#include <algorithm>
#include <cassert>

namespace poread::platform {

namespace {

// Darkens cells in place, keeping their characters.
void Darken(Screen& screen, const ScreenRect& rect, Attr attr) {
  const ScreenRect r = rect.Intersect(screen.Bounds());
  for (int row = r.top; row <= r.bottom; ++row) {
    screen.WriteAttr(ScreenPos{row, r.left}, r.Width(), attr);
  }
}

}  // namespace

Window::Window(Screen& screen, const ScreenRect& outer, std::uint8_t flags,
               const WindowColors& colors, std::string_view title, const WindowStyle& style)
    : screen_(&screen),
      outer_(outer),
      flags_(flags),
      colors_(colors),
      title_(title),
      style_(style) {
  // Saved before anything is drawn, otherwise erasing would put back this window's own cells.
  if (flags_ & kWinSaveBeneath) beneath_ = screen_->Save(outer_);
  if (style_.shadows) {
    // One column to the right (from the second row down to one below the window) and one
    // row below (from the second column); the corner belongs to the right-hand strip.
    const ScreenRect right{outer_.top + 1, outer_.right + 1, outer_.bottom + 1, outer_.right + 1};
    // For an outer rectangle with top 5, left 10, bottom 8 and right 20, the right strip is column
    // 21 in rows 6 to 9 and this one is row 9 in columns 11 to 20. The strips share no cell, so
    // neither is darkened twice or saved already darkened.
    const ScreenRect bottom{outer_.bottom + 1, outer_.left + 1, outer_.bottom + 1, outer_.right};
    shadow_right_ = screen_->Save(right);
    shadow_bottom_ = screen_->Save(bottom);
    Darken(*screen_, right, style_.shadow_attr);
    Darken(*screen_, bottom, style_.shadow_attr);
  }
  if (flags_ & kWinClear) Clear();
  DrawFrame();
}

ScreenRect Window::Inner() const {
  if (!Framed()) return outer_;
  return ScreenRect{outer_.top + 1, outer_.left + 1, outer_.bottom - 1, outer_.right - 1};
}

Painter Window::Paint() {
  return Painter(*screen_, Inner());
}

void Window::Write(WindowPos pos, std::string_view text, Attr attr) {
  Paint().Write(pos, text, attr);
}

void Window::Clear() {
  Paint().Clear(colors_.window);
}

void Window::ClearRow(int row) {
  Painter painter = Paint();
  painter.Fill(WindowPos{row, 1}, 1, painter.Cols(), ' ', colors_.window);
}

void Window::Scroll(int lines) {
  Paint().Scroll(lines, colors_.window);
}

void Window::SetCursor(WindowPos pos) {
  Paint().SetCursor(pos);
}

void Window::SetTitle(std::string_view title) {
  title_ = title;
  DrawFrame();
}

void Window::SetColors(const WindowColors& colors) {
  colors_ = colors;
  DrawFrame();
}

void Window::DrawFrame() {
  if (!Framed()) return;
  const ScreenRect& o = outer_;
  const FrameChars& f = style_.frame;
  // Solid frames show only the background colour of the frame attribute.
  const Attr attr = style_.solid_frames ? static_cast<Attr>(colors_.frame & 0xF0) : colors_.frame;
  // The whole line is redrawn before the title, which removes a longer title left from an earlier
  // draw.
  for (int col = o.left + 1; col < o.right; ++col) {
    screen_->Put(ScreenPos{o.top, col}, Cell{f.horizontal, attr});
    screen_->Put(ScreenPos{o.bottom, col}, Cell{f.horizontal, attr});
  }
  for (int row = o.top + 1; row < o.bottom; ++row) {
    screen_->Put(ScreenPos{row, o.left}, Cell{f.vertical, attr});
    screen_->Put(ScreenPos{row, o.right}, Cell{f.vertical, attr});
  }
  screen_->Put(ScreenPos{o.top, o.left}, Cell{f.upper_left, attr});
  screen_->Put(ScreenPos{o.top, o.right}, Cell{f.upper_right, attr});
  screen_->Put(ScreenPos{o.bottom, o.left}, Cell{f.lower_left, attr});
  screen_->Put(ScreenPos{o.bottom, o.right}, Cell{f.lower_right, attr});

  const int width = o.Width() - 2;
  if (title_.empty() || width <= 0) return;
  const std::string_view shown =
      std::string_view(title_).substr(0, static_cast<std::size_t>(width));
  // With left 10, right 20 and a four-character title, width is 9 and col is 11 + 5 / 2 = 13; an
  // odd spare cell falls on the right. The painter starts at left + 1, so col - left gives its
  // 1-based column, here 3.
  const int col = o.left + 1 + (width - static_cast<int>(shown.size())) / 2;
  // The title stays inside the frame line even when the window reaches off the screen.
  Painter(*screen_, ScreenRect{o.top, o.left + 1, o.top, o.right - 1})
      .Write(WindowPos{1, col - o.left}, shown, colors_.title);
}

Window& WindowStack::Open(const ScreenRect& outer, std::uint8_t flags, const WindowColors& colors,
                          std::string_view title) {
  // Each window is allocated separately, so references to it survive when the vector grows. The
  // constructor is private, which rules out std::make_unique here.
  windows_.push_back(
      std::unique_ptr<Window>(new Window(*screen_, outer, flags, colors, title, style_)));
  return *windows_.back();
}

void WindowStack::EraseTop() {
  if (windows_.empty()) return;
  Window& top = *windows_.back();
  // The snapshots belong to the window, so they are put back before pop_back destroys it.
  screen_->Restore(top.shadow_bottom_);
  screen_->Restore(top.shadow_right_);
  if (top.flags_ & kWinSaveBeneath) screen_->Restore(top.beneath_);
  windows_.pop_back();
}

Window* WindowStack::Top() {
  return windows_.empty() ? nullptr : windows_.back().get();
}

ScopedWindow::ScopedWindow(WindowStack& stack, const ScreenRect& outer, std::uint8_t flags,
                           const WindowColors& colors, std::string_view title)
    : stack_(&stack), window_(&stack.Open(outer, flags, colors, title)) {}

ScopedWindow::~ScopedWindow() {
  Erase();
}

void ScopedWindow::Erase() {
  // A null window_ marks a window already erased, so the destructor does nothing after an early
  // call.
  if (window_ == nullptr) return;
  assert(stack_->Top() == window_ && "scoped windows are erased in reverse order");
  stack_->EraseTop();
  window_ = nullptr;
}

}  // namespace poread::platform
