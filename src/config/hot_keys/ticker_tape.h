#pragma once
// The ticker tape: a line of text scrolling through a field on the desktop's last row,
// fed from a packet's TTAPE.DAT.
//
// The tape holds at most 1000 bytes. Loading appends every non-empty line of the file
// followed by 20 full stops, as long as the whole addition fits (a line that does not fit
// is skipped). Each step moves the 1-based position on by one (after the last character
// back to 1) and draws the 29 characters from the position on, going round to the tape's
// start, in the field at column 32 of the last screen row in attribute 4Fh. Steps come
// from the idle procedure, one every `delay` clock ticks. Reset empties the tape, blanks
// the field and stops the steps.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/screen.h"

namespace poread::config {

class TickerTape {
 public:
  static constexpr std::size_t kCapacity = 1000;
  static constexpr int kFieldColumn = 32;
  static constexpr int kFieldWidth = 29;
  static constexpr platform::Attr kFieldAttr = 0x4F;
  static constexpr int kDefaultDelay = 2;
  static constexpr std::string_view kLineEnd = "....................";

  explicit TickerTape(int delay = kDefaultDelay) : delay_(delay) {}

  /// Empties the tape, stops it, and draws the field blank.
  void Reset(platform::Screen& screen);
  /// Appends the lines of the text file `file` (name matched without regard to case) and
  /// restarts the step timer at `now` when anything was added. Returns the lines added.
  int Load(const std::string& file, std::uint32_t now);
  /// Appends one line as Load does; false when it is empty or does not fit.
  bool Append(std::string_view line, std::uint32_t now);
  /// One idle call: when the tape runs and `delay` ticks have passed since the last step,
  /// steps and draws.
  void Step(platform::Screen& screen, std::uint32_t now);
  /// Draws the field as it stands (after something else drew over the last row).
  void Draw(platform::Screen& screen) const;

  /// The step delay in clock ticks (never below 0).
  int Delay() const { return delay_; }
  void SetDelay(int ticks) { delay_ = ticks < 0 ? 0 : ticks; }

  bool Active() const { return active_; }
  const std::string& Tape() const { return tape_; }
  /// 1-based; 0 before the first step.
  std::size_t Position() const { return position_; }
  /// The 29 characters the field shows.
  std::string FieldText() const;

 private:
  int delay_;
  std::string tape_;
  std::size_t position_ = 0;
  bool active_ = false;
  std::uint32_t last_step_ = 0;
};

}  // namespace poread::config
