#pragma once
// The screen saver: after "Screen Saver Time       :" minutes without a key it takes
// over the screen until a key is pressed (and, with a password set, until the password
// is typed), then puts everything back.
//
// The countdown runs on clock ticks (18.2065 a second) and counts only time spent
// waiting for keys: every key restarts it (Restart, from the key reader), and so does a
// gap between two idle calls of more than a second, which means the program was busy
// (an external program ran, a packet was read) rather than waiting for the user.
//
// Pictures by "Screen Saver Art Code   :": 0 and 1 scatter blanks over rows 1 to rows - 1
// at random columns and rows, with 0 in attribute 1, with 1 in a random attribute from 1
// to 255 (the space bar switches between the two); 2 shows SSAVER.BSV from the start-up
// directory and waits for a key; any other code shows nothing. With "Hide Desktop Status
// Line:" on the screen is blanked first. The password is asked in a box that echoes
// "*", up to 20 characters; the first 15 characters of the setting count, case matters.

#include <cstdint>
#include <random>
#include <string>

#include "config/record/config_record.h"
#include "platform/kit/kit.h"

namespace poread::config {

struct ScreenSaverSettings {
  int minutes = 0;       ///< 0 (or less): the saver never starts
  std::string password;  ///< empty: none
  int art_code = 1;
  bool blank_first = false;  ///< "Hide Desktop Status Line:"
  std::string image_file;    ///< SSAVER.BSV in the start-up directory

  /// The settings from the configuration record; `startup_path` ends with "/".
  static ScreenSaverSettings From(const ConfigRecord& config, const std::string& startup_path);
};

class ScreenSaver {
 public:
  /// Characters of the password box and of the password that count.
  static constexpr std::size_t kPasswordBox = 20;
  static constexpr std::size_t kPasswordLength = 15;
  /// Ticks between idle calls beyond which the program counts as having been busy.
  static constexpr std::uint32_t kBusyGap = 18;

  explicit ScreenSaver(ScreenSaverSettings settings = {},
                       std::uint32_t seed = std::random_device{}());

  void SetSettings(ScreenSaverSettings settings) { settings_ = std::move(settings); }
  const ScreenSaverSettings& Settings() const { return settings_; }

  /// A key was read (or a program ended) at `now`: the countdown starts again.
  void Restart(std::uint32_t now);
  /// The idle procedure's part: counts down and runs the saver when the time is up.
  /// Returns true when the saver ran.
  bool Idle(platform::Kit& kit);
  /// `ScreenSaver`: runs the saver now (screen saved and restored around it).
  void Run(platform::Kit& kit);
  /// True while Run is in progress (the key reader leaves hot keys alone then).
  bool Running() const { return running_; }

 private:
  void Scatter(platform::Kit& kit);
  bool PasswordAccepted(platform::Kit& kit);

  ScreenSaverSettings settings_;
  std::mt19937 random_;
  bool counting_ = false;
  std::uint32_t last_activity_ = 0;
  std::uint32_t last_idle_ = 0;
  bool running_ = false;
};

}  // namespace poread::config
