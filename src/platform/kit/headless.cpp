/*
 * Plays a queued script of input into the kit and keeps a copy of the frame shown last, so a
 * screen runs without a terminal. The Push methods append items, Poll takes one from the front,
 * and Present replaces the frame that RowText and At read. Input is best queued before a screen
 * runs, because a waiting Poll on an empty script answers with Esc. Simulated time moves only
 * through idle items and AdvanceClock.
 */
#include "platform/kit/headless.h"

#include <cstdio>
#include <cstdlib>

namespace poread::platform {

namespace {

// Reads past the end of the script before a test is taken to be stuck.
constexpr int kMaxExhaustedReads = 1000;

std::uint8_t ButtonBit(Key button) {
  if (button == kKeyMouseRight) return kMouseButtonRight;
  if (button == kKeyMouseMiddle) return kMouseButtonMiddle;
  return kMouseButtonLeft;
}

}  // namespace

HeadlessBackend::HeadlessBackend(int device_rows) : device_rows_(device_rows) {}

void HeadlessBackend::PushKey(Key key) {
  script_.push_back(Item{Item::Kind::kKey, key, {}, 0});
}

void HeadlessBackend::PushKeys(std::initializer_list<Key> keys) {
  for (Key key : keys) PushKey(key);
}

void HeadlessBackend::PushText(std::string_view text) {
  for (char c : text) {
    // The cast keeps bytes above 127 from turning negative. A "\r\n" pair gives two Enters.
    PushKey(c == '\r' || c == '\n' ? kKeyEnter : CharKey(static_cast<std::uint8_t>(c)));
  }
}

void HeadlessBackend::PushClick(ScreenPos pos, Key button) {
  script_.push_back(Item{Item::Kind::kMouse, button, pos, ButtonBit(button)});
  script_.push_back(Item{Item::Kind::kMouse, kKeyNone, pos, 0});
}

void HeadlessBackend::PushIdle(int steps) {
  for (int i = 0; i < steps; ++i) script_.push_back(Item{Item::Kind::kIdle, kKeyNone, {}, 0});
}

std::string HeadlessBackend::RowText(int row) const {
  if (row < 1 || row > frame_rows_) return {};
  std::string text(kScreenCols, ' ');
  for (int col = 1; col <= kScreenCols; ++col) text[col - 1] = static_cast<char>(At(row, col).ch);
  return text;
}

Cell HeadlessBackend::At(int row, int col) const {
  if (row < 1 || row > frame_rows_ || col < 1 || col > kScreenCols) return Cell{};
  return frame_[static_cast<std::size_t>(row - 1) * kScreenCols + (col - 1)];
}

void HeadlessBackend::Present(const Screen& screen) {
  frame_ = screen.Cells();
  frame_rows_ = screen.Rows();
  cursor_ = screen.Cursor();
  shape_ = screen.Shape();
  ++presents_;
}

std::uint32_t HeadlessBackend::Ticks() {
  // Multiplying before dividing, in 64 bits, keeps the fraction: 55 ms gives 1 tick, 54 ms gives
  // 0.
  return static_cast<std::uint32_t>(elapsed_ms_ * 182065 / 10000000) + extra_ticks_;
}

InputEvent HeadlessBackend::Poll(int timeout_ms) {
  // The observer runs before the script is looked at, so keys it pushes can be served by this same
  // call.
  if (observer_) observer_(*this);
  if (script_.empty()) {
    if (timeout_ms <= 0) return InputEvent{};  // a look for waiting keys finds none
    // The count is never reset, so the limit covers the backend's whole life.
    if (++exhausted_reads_ > kMaxExhaustedReads) {
      std::fputs("headless kit: the key script is used up and the screen does not close on Esc\n",
                 stderr);
      std::abort();
    }
    return InputEvent{kKeyEsc, false, {}, 0};
  }
  const Item item = script_.front();
  script_.pop_front();
  switch (item.kind) {
    case Item::Kind::kIdle:
      elapsed_ms_ += static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0);
      return InputEvent{};
    case Item::Kind::kMouse:
      return InputEvent{item.key, true, item.pos, item.buttons};
    case Item::Kind::kKey:
      break;
  }
  return InputEvent{item.key, false, {}, 0};
}

HeadlessKit::HeadlessKit(int device_rows)
    : HeadlessKit(std::make_unique<HeadlessBackend>(device_rows)) {}

// backend_ is declared before kit_, so the pointer is taken before the move empties the
// unique_ptr.
HeadlessKit::HeadlessKit(std::unique_ptr<HeadlessBackend> backend)
    : backend_(backend.get()), kit_(std::move(backend)) {}

}  // namespace poread::platform
