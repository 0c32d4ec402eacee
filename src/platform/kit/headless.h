#pragma once
// The headless backend: drives the kit without a terminal, for tests.
//
// Input is a script: keys, text, mouse clicks and idle steps queued in advance. Each Poll
// takes the next item; an idle step delivers nothing and moves the simulated clock on by
// the poll's timeout (so the kit's idle procedure runs once per idle step and timed waits
// run out after enough idle steps, without sleeping). When the script is used up every
// waiting Poll returns kKeyEsc (a Poll that only looks, with timeout 0, finds nothing), so
// a screen under test closes instead of waiting forever; after
// 1000 such reads the backend aborts the test program with a message on stderr (a screen
// that ignores Esc would otherwise spin).
//
// Output: every Present keeps a copy of the frame; RowText and At read that frame (what
// the user would see), 1-based like the screen.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/screen.h"

namespace poread::platform {

class HeadlessBackend final : public Backend {
 public:
  /// `device_rows`: the height of the pretend terminal (decides the tall line mode).
  explicit HeadlessBackend(int device_rows = kRows50);

  // Script.
  void PushKey(Key key);
  void PushKeys(std::initializer_list<Key> keys);
  /// Each byte of `text` (code page 437) as a typed character; '\r' and '\n' as Enter.
  void PushText(std::string_view text);
  /// A mouse press at `pos` (kKeyMouseLeft, kKeyMouseRight or kKeyMouseMiddle) followed
  /// by its release.
  void PushClick(ScreenPos pos, Key button = kKeyMouseLeft);
  /// `steps` polls that deliver nothing.
  void PushIdle(int steps = 1);
  /// Items still queued.
  std::size_t Pending() const { return script_.size(); }
  /// Polls answered with kKeyEsc because the script was used up.
  int ExhaustedReads() const { return exhausted_reads_; }
  /// Called at the start of every Poll (e.g. to look at the frame while a screen waits).
  void OnPoll(std::function<void(HeadlessBackend&)> observer) { observer_ = std::move(observer); }

  // The frame shown last.
  std::string RowText(int row) const;
  Cell At(int row, int col) const;
  const std::vector<Cell>& Frame() const { return frame_; }
  int FrameRows() const { return frame_rows_; }
  ScreenPos Cursor() const { return cursor_; }
  CursorShape Shape() const { return shape_; }
  int Presents() const { return presents_; }
  int Bells() const { return bells_; }
  bool Suspended() const { return suspended_; }

  /// Moves the simulated clock on.
  void AdvanceClock(std::uint32_t ticks) { extra_ticks_ += ticks; }
  void SetDeviceRows(int rows) { device_rows_ = rows; }
  void SetMousePresent(bool present) { mouse_present_ = present; }

  int DeviceRows() const override { return device_rows_; }
  void Present(const Screen& screen) override;
  void Bell() override { ++bells_; }
  InputEvent Poll(int timeout_ms) override;
  std::uint32_t Ticks() override;
  bool MousePresent() const override { return mouse_present_; }
  void Suspend() override { suspended_ = true; }
  void Resume() override { suspended_ = false; }
  /// Keeps the texts written at the cursor (the terminal speech output), in order.
  void WriteAtCursor(std::string_view text) override { written_.emplace_back(text); }
  const std::vector<std::string>& WrittenAtCursor() const { return written_; }

 private:
  struct Item {
    enum class Kind : std::uint8_t { kKey, kMouse, kIdle } kind;
    Key key = kKeyNone;
    ScreenPos pos;
    std::uint8_t buttons = 0;
  };

  int device_rows_;
  bool mouse_present_ = true;
  std::deque<Item> script_;
  int exhausted_reads_ = 0;
  std::function<void(HeadlessBackend&)> observer_;
  std::vector<Cell> frame_;
  std::vector<std::string> written_;
  int frame_rows_ = 0;
  ScreenPos cursor_;
  CursorShape shape_ = CursorShape::kUnderline;
  int presents_ = 0;
  int bells_ = 0;
  bool suspended_ = false;
  std::uint64_t elapsed_ms_ = 0;   // simulated time spent in idle polls
  std::uint32_t extra_ticks_ = 0;  // added by AdvanceClock
};

/// A kit over a headless backend, for tests: both in one object.
class HeadlessKit {
 public:
  explicit HeadlessKit(int device_rows = kRows50);
  Kit& kit() { return kit_; }
  HeadlessBackend& backend() { return *backend_; }

 private:
  explicit HeadlessKit(std::unique_ptr<HeadlessBackend> backend);
  HeadlessBackend* backend_;  // owned by kit_
  Kit kit_;
};

}  // namespace poread::platform
