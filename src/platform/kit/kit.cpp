/*
 * Turns backend input into keys and puts the virtual screen on display. Wait is the loop behind
 * WaitKey and WaitKeyFor: it refreshes, polls the backend in short steps, passes the event through
 * Deliver and runs the idle procedure when nothing came. Deliver updates the mouse state and then
 * lets the key hook change or consume the key. Keys set aside with KeepKey come out first and skip
 * Deliver, since they have been through the hook already.
 */
#include "platform/kit/kit.h"

#include <algorithm>
#include <cmath>

namespace poread::platform {

namespace {

constexpr double kTicksPerSecond = 18.2065;

// How long a wait may still block, in milliseconds, for `ticks` clock ticks.
int TicksToMs(std::uint32_t ticks) {
  return static_cast<int>(std::ceil(static_cast<double>(ticks) * 1000.0 / kTicksPerSecond));
}

}  // namespace

// windows_ is built on screen_, so screen_ has to stay declared before it in the class.
Kit::Kit(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), screen_(kRows25), windows_(screen_) {
  mouse_.present = backend_->MousePresent();
}

void Kit::WriteAtCursor(std::string_view text) {
  Refresh();
  backend_->WriteAtCursor(text);
}

void Kit::Refresh() {
  for (int bells = screen_.TakeBells(); bells > 0; --bells) backend_->Bell();
  if (!mouse_.visible || !screen_.Bounds().Contains(mouse_.pos)) {
    backend_->Present(screen_);
    return;
  }
  // The soft mouse cursor is drawn on a copy, so the screen itself keeps the real cell.
  Screen shown = screen_;
  const Cell under = screen_.At(mouse_.pos);
  const std::uint16_t word = static_cast<std::uint16_t>(under.attr << 8 | under.ch);
  // With the default masks, an 'A' in attribute 0x17 is the word 0x1741 and becomes 0x6041: the
  // character stays and the colours change.
  const std::uint16_t mixed =
      static_cast<std::uint16_t>((word & mouse_.screen_mask) ^ mouse_.cursor_mask);
  shown.Put(mouse_.pos,
            Cell{static_cast<std::uint8_t>(mixed & 0xFF), static_cast<Attr>(mixed >> 8)});
  backend_->Present(shown);
}

// The mouse state is updated before the hook runs, so the hook sees the new position. A mere
// movement carries no key and ends here with kKeyNone.
Key Kit::Deliver(const InputEvent& event) {
  Key key = event.key;
  if (IsMouseKey(key) || event.mouse) {
    if (!mouse_.present) return kKeyNone;
    if (event.mouse) {
      mouse_.pos = event.mouse_pos;
      mouse_.buttons = event.mouse_buttons;
    }
  }
  if (key != kKeyNone && key_hook_) key = key_hook_(*this, key);
  return key;
}

Key Kit::Wait(bool timed, std::uint32_t ticks) {
  if (!kept_keys_.empty()) {
    Refresh();
    return TakeKeptKey();
  }
  const std::uint32_t start = Ticks();
  for (;;) {
    Refresh();
    int timeout = kIdleIntervalMs;
    if (timed) {
      // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFF to 1 is 2
      // ticks. Counting from `start` also means that consumed keys do not lengthen the wait.
      const std::uint32_t elapsed = Ticks() - start;
      if (elapsed >= ticks) return kKeyNone;
      timeout = std::min(timeout, TicksToMs(ticks - elapsed));
    }
    const InputEvent event = backend_->Poll(timeout);
    // A key consumed by the hook leaves `key` at kKeyNone but event.key set, so the loop polls
    // again without running the idle procedure.
    const Key key = Deliver(event);
    if (key != kKeyNone) return key;
    // Nothing arrived: time for the idle procedure (not from inside itself).
    if (event.key == kKeyNone && !event.mouse && idle_ && !in_idle_) {
      in_idle_ = true;
      idle_(*this);
      in_idle_ = false;
    }
  }
}

void Kit::KeepKey(Key key) {
  kept_keys_.push_back(key);
}

Key Kit::TakeKeptKey() {
  const Key key = kept_keys_.front();
  kept_keys_.pop_front();
  return key;
}

Key Kit::WaitKey() {
  return Wait(false, 0);
}

Key Kit::WaitKeyFor(std::uint32_t ticks) {
  return Wait(true, ticks);
}

Key Kit::PollKey() {
  Refresh();
  if (!kept_keys_.empty()) return TakeKeptKey();
  return Deliver(backend_->Poll(0));
}

// A device with 60 rows gives 50, one with 45 gives 43 and one with 30 gives 25.
int Kit::TallRows() const {
  const int device = backend_->DeviceRows();
  if (device >= kRows50) return kRows50;
  if (device >= kRows43) return kRows43;
  return kRows25;
}

int Kit::SetLineMode(LineMode mode) {
  const int rows = mode == LineMode::k25 ? kRows25 : TallRows();
  if (rows != screen_.Rows()) screen_.Resize(rows);
  return rows;
}

// Turning the mouse on again does not bring the soft cursor back; that takes another ShowMouse.
void Kit::EnableMouse(bool on) {
  mouse_.present = on && backend_->MousePresent();
  if (!mouse_.present) {
    mouse_.visible = false;
    mouse_.buttons = 0;
  }
}

void Kit::SetSoftCursor(std::uint16_t screen_mask, std::uint16_t cursor_mask) {
  mouse_.screen_mask = screen_mask;
  mouse_.cursor_mask = cursor_mask;
}

void Kit::Suspend() {
  backend_->Suspend();
}

void Kit::Resume() {
  backend_->Resume();
  Refresh();
}

}  // namespace poread::platform
