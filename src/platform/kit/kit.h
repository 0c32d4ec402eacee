#pragma once
// The text-mode kit's core: a Backend that shows the virtual screen and delivers input,
// and the Kit object that owns the screen, the window stack, the backend, key waiting
// with the idle procedure and key hook, and the mouse state.
//
// Drawing never touches a terminal: everything draws into kit.screen() (through windows
// and Painters); Kit::Refresh hands the finished frame to the backend, which shows only
// what changed since the frame it showed last. Every key wait refreshes first, so a
// screen that waits for a key is always on display.
//
// Two backends exist: the terminal backend (terminal.h, ncursesw) and the headless
// backend (headless.h, scripted keys, for tests). Positions are 1-based ScreenPos
// (screen.h). The Kit is single-threaded; one Kit exists per run.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"

namespace poread::platform {

/// Mouse buttons as bits of MouseState::buttons.
inline constexpr std::uint8_t kMouseButtonLeft = 0x01;
inline constexpr std::uint8_t kMouseButtonRight = 0x02;
inline constexpr std::uint8_t kMouseButtonMiddle = 0x04;

/// One thing a backend delivered.
struct InputEvent {
  /// A key (keys.h), a mouse key (kKeyMouseLeft, ...), or kKeyNone when nothing arrived
  /// in time or only the mouse moved.
  Key key = kKeyNone;
  /// True when this event carries a mouse position and button state.
  bool mouse = false;
  ScreenPos mouse_pos;
  std::uint8_t mouse_buttons = 0;  ///< buttons held after the event (kMouseButton* bits)
};

/// What shows the screen and reads the keyboard and mouse.
class Backend {
 public:
  virtual ~Backend() = default;

  /// Rows the device can show (the terminal's height; the headless backend's setting).
  virtual int DeviceRows() const = 0;
  /// Shows `screen` (cells, cursor position and shape). Writes only what changed since the
  /// frame shown last, in one update.
  virtual void Present(const Screen& screen) = 0;
  /// Sounds the bell once.
  virtual void Bell() = 0;
  /// Waits up to `timeout_ms` (0 = just look) for input.
  virtual InputEvent Poll(int timeout_ms) = 0;
  /// Clock ticks (18.2065 per second); the headless backend has a simulated clock.
  virtual std::uint32_t Ticks() = 0;
  /// True when a pointing device can report to us.
  virtual bool MousePresent() const = 0;
  /// Hands the terminal back for an external program (normal mode, cursor visible) and
  /// takes it again; Resume forgets the frame shown last so the next Present redraws all.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  /// Writes `text` at the cursor of the device, where a console screen reader reads it;
  /// the cells are drawn again from the frame at the next Present. Backends without a
  /// device to write to ignore it.
  virtual void WriteAtCursor(std::string_view /*text*/) {}
};

/// The mouse as the kit sees it.
struct MouseState {
  bool present = false;  ///< the backend can report a mouse and the program has not turned it off
  bool visible = false;  ///< shown (ShowMouse) - the soft cursor is drawn only then
  ScreenPos pos;         ///< last reported position
  std::uint8_t buttons = 0;  ///< kMouseButton* bits held now
  /// The soft cursor: the cell under the mouse, as a 16-bit word (attribute << 8 | char),
  /// is shown as (word & screen_mask) ^ cursor_mask.
  std::uint16_t screen_mask = 0xFFFF;
  std::uint16_t cursor_mask = 0x7700;
};

/// Attributes of the kit's own windows, set from the colour record by the program.
struct KitColors {
  WindowColors notice{0x4F, 0x4F, 0x4E};      ///< timed notices
  WindowColors low_memory{0x4F, 0x4F, 0x4E};  ///< the low-memory notice
};

class Kit;

/// The kit's speech: when `speak` is set, the kit's own screens speak through it. Menus
/// speak the entry the bar lands on (`menus`), pick lists without a highlight hook of their
/// own the entry under the bar (`lists`), entry screens the field the cursor enters
/// (`forms`; the first field and the buttons always), yes/no questions the question and
/// `yes_no_prompt`, timed notices their message. While speech is on, menus and lists leave
/// the hardware cursor on the current entry for screen readers.
struct KitSpeech {
  std::function<void(std::string_view)> speak;  ///< empty: speech off
  bool menus = false;
  bool lists = false;
  bool forms = false;
  std::string yes_no_prompt;  ///< spoken after every yes/no question ("" says nothing)
  std::string choice_prompt;  ///< spoken after a choice field's value ("" says nothing)
};

/// Runs repeatedly while a key is awaited (about every 100 ms with the terminal backend,
/// once per scripted idle step with the headless one). It may draw (the status-line clock)
/// and may wait for keys itself (the screen saver); it is not re-entered from those waits.
using IdleProc = std::function<void(Kit&)>;
/// Sees every key before the waiting screen does (the program's global hot keys). Returns
/// the key to hand on, or kKeyNone to consume it (the wait then goes on).
using KeyHook = std::function<Key(Kit&, Key)>;

/// Screen line modes.
enum class LineMode : std::uint8_t {
  k25,    ///< 25 rows
  kTall,  ///< 50 rows when the device shows 50, else 43 when it shows 43, else 25
};

class Kit {
 public:
  /// Takes the backend; the screen starts with 25 rows, blank.
  explicit Kit(std::unique_ptr<Backend> backend);
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  WindowStack& windows() { return windows_; }
  Backend& backend() { return *backend_; }
  KitColors& colors() { return colors_; }

  /// Shows the screen now (with the soft mouse cursor) and sounds pending bells.
  void Refresh();

  /// Waits for a key: refreshes, runs the idle procedure while nothing arrives, passes
  /// every key through the key hook. Mouse presses come back as mouse keys with mouse()
  /// updated. Never returns kKeyNone.
  Key WaitKey();
  /// The same, giving up after `ticks` clock ticks: then kKeyNone.
  Key WaitKeyFor(std::uint32_t ticks);
  /// A key if one is waiting (through the key hook), else kKeyNone; does not block.
  Key PollKey();
  /// Hands `key` (already through the key hook) to the next WaitKey or PollKey, after the
  /// keys kept before it: for a look at the keyboard that wants only some keys.
  void KeepKey(Key key);

  /// Clock ticks from the backend (18.2065 per second).
  std::uint32_t Ticks() { return backend_->Ticks(); }

  void SetIdleProc(IdleProc proc) { idle_ = std::move(proc); }

  /// Speech on (with `speech.speak` set) or off for the kit's screens.
  void SetSpeech(KitSpeech speech) { speech_ = std::move(speech); }
  const KitSpeech& speech() const { return speech_; }
  bool Speaking() const { return static_cast<bool>(speech_.speak); }
  /// Speaks `text` when speech is on.
  void Speak(std::string_view text) const {
    if (speech_.speak) speech_.speak(text);
  }
  /// The terminal speech output: shows the screen as it stands, then writes `text` at its
  /// cursor.
  void WriteAtCursor(std::string_view text);
  void SetKeyHook(KeyHook hook) { key_hook_ = std::move(hook); }

  /// Switches the line mode; the screen is resized (and blanked) when its row count
  /// changes. Returns the rows now in use. Call it with no windows open.
  int SetLineMode(LineMode mode);
  /// The rows the tall mode would give on this device (25 when it cannot go taller).
  int TallRows() const;

  const MouseState& mouse() const { return mouse_; }
  /// Turns mouse use on or off (off: no mouse keys are delivered, nothing is drawn).
  void EnableMouse(bool on);
  void ShowMouse() { mouse_.visible = mouse_.present; }
  void HideMouse() { mouse_.visible = false; }
  void SetSoftCursor(std::uint16_t screen_mask, std::uint16_t cursor_mask);

  /// Hands the terminal to an external program and takes it back, redrawing everything.
  void Suspend();
  void Resume();

  /// Wait granularity: how long the backend is polled before the idle procedure runs.
  static constexpr int kIdleIntervalMs = 100;

 private:
  Key Wait(bool timed, std::uint32_t ticks);
  Key Deliver(const InputEvent& event);

  Key TakeKeptKey();

  std::unique_ptr<Backend> backend_;
  std::deque<Key> kept_keys_;
  Screen screen_;
  WindowStack windows_;
  KitColors colors_;
  MouseState mouse_;
  IdleProc idle_;
  KeyHook key_hook_;
  KitSpeech speech_;
  bool in_idle_ = false;
};

}  // namespace poread::platform
