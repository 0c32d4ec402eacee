/*
 * Decides from clock ticks when the user has been away long enough, then takes over the screen,
 * shows a picture and puts the old contents back. Idle has to be called over and over during the
 * wait for a key; it compares the present tick with the last activity and starts Run once the
 * limit is reached. Run repeats picture and password prompt until the password matches, or ends
 * after one picture when none is set.
 */
#include "config/hot_keys/screen_saver.h"

#include <cmath>

#include "config/hot_keys/screen_image.h"
#include "platform/kit/keys.h"
#include "platform/kit/window.h"

namespace poread::config {
namespace {

using platform::Kit;

constexpr double kTicksPerSecond = 18.2065;
constexpr std::string_view kPasswordPrompt = "Enter Password";
// Blanks scattered per clock tick.
constexpr int kCellsPerTick = 24;

}  // namespace

ScreenSaverSettings ScreenSaverSettings::From(const ConfigRecord& config,
                                              const std::string& startup_path) {
  ScreenSaverSettings s;
  s.minutes = config.Get(kScreenSaverTime);
  s.password = config.Get(kScreenSaverPassword).substr(0, ScreenSaver::kPasswordLength);
  s.art_code = config.Get(kScreenSaverArtCode);
  s.blank_first = config.Get(kHideDesktopStatusLine);
  s.image_file = startup_path + "SSAVER.BSV";
  return s;
}

ScreenSaver::ScreenSaver(ScreenSaverSettings settings, std::uint32_t seed)
    : settings_(std::move(settings)), random_(seed) {}

void ScreenSaver::Restart(std::uint32_t now) {
  counting_ = true;
  last_activity_ = now;
  last_idle_ = now;
}

bool ScreenSaver::Idle(Kit& kit) {
  const std::uint32_t now = kit.Ticks();
  // The first call only starts the countdown. Unsigned subtraction keeps the differences right
  // when the tick count wraps past its 32-bit end.
  if (!counting_ || now - last_idle_ > kBusyGap) Restart(now);
  last_idle_ = now;
  // running_ keeps an idle call made during Run from starting a second saver on top of the first.
  if (settings_.minutes <= 0 || running_) return false;
  // 5 minutes give 5 * 60 * 18.2065 = 5461.95, rounded to 5462 ticks.
  const auto limit = static_cast<std::uint32_t>(
      std::lround(static_cast<double>(settings_.minutes) * 60.0 * kTicksPerSecond));
  if (now - last_activity_ < limit) return false;
  Run(kit);
  // Run may have lasted any length of time, so the countdown starts from a fresh reading instead
  // of now.
  Restart(kit.Ticks());
  return true;
}

void ScreenSaver::Run(Kit& kit) {
  running_ = true;
  platform::Screen& screen = kit.screen();
  // The mouse state is noted before hiding, so that the end of Run shows the mouse again only if
  // it was visible.
  const bool mouse_visible = kit.mouse().visible;
  kit.HideMouse();
  const platform::SavedRegion saved = screen.SaveAll();
  const platform::ScreenPos cursor = screen.Cursor();
  const platform::CursorShape shape = screen.Shape();
  screen.SetCursorShape(platform::CursorShape::kHidden);
  for (;;) {
    if (settings_.blank_first) screen.Clear(0x00);
    switch (settings_.art_code) {
      case 0:
      case 1:
        Scatter(kit);
        break;
      case 2:
        ShowScreenImage(screen, settings_.image_file);
        kit.WaitKey();
        break;
      default:
        break;
    }
    // A wrong password goes round again and the picture is drawn afresh.
    if (settings_.password.empty() || PasswordAccepted(kit)) break;
  }
  screen.Restore(saved);
  screen.SetCursor(cursor);
  screen.SetCursorShape(shape);
  if (mouse_visible) kit.ShowMouse();
  kit.Refresh();
  running_ = false;
}

void ScreenSaver::Scatter(Kit& kit) {
  platform::Screen& screen = kit.screen();
  int mode = settings_.art_code;
  // The distribution for rows needs an upper bound no lower than its lower bound of 1.
  const int rows = std::max(1, screen.Rows() - 1);
  std::uniform_int_distribution<int> col(1, platform::kScreenCols);
  std::uniform_int_distribution<int> row(1, rows);
  std::uniform_int_distribution<int> attr(1, 255);
  for (;;) {
    for (int i = 0; i < kCellsPerTick; ++i) {
      const platform::ScreenPos pos{row(random_), col(random_)};
      // A blank shows only its background, so attribute 1 paints black while a random one can
      // paint a colour.
      const auto a = static_cast<platform::Attr>(mode == 0 ? 1 : attr(random_));
      screen.Put(pos, platform::Cell{' ', a});
    }
    const platform::Key key = kit.WaitKeyFor(1);
    if (key == platform::kKeyNone) continue;
    if (key == platform::kKeySpace) {
      mode = mode == 0 ? 1 : 0;
      continue;
    }
    return;
  }
}

bool ScreenSaver::PasswordAccepted(Kit& kit) {
  // 14 + 20 + 5 = 39 columns, which puts the box at columns 21 to 59 of 80.
  const int width = static_cast<int>(kPasswordPrompt.size() + kPasswordBox) + 5;
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int top = kit.screen().Rows() / 2 - 1;
  platform::ScopedWindow box(
      kit.windows(), platform::ScreenRect{top, left, top + 2, left + width - 1},
      platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, kit.colors().notice);
  const int field = static_cast<int>(kPasswordPrompt.size()) + 3;
  box->Write(platform::WindowPos{1, 2}, kPasswordPrompt);
  kit.screen().SetCursorShape(platform::CursorShape::kUnderline);
  std::string answer;
  for (;;) {
    box->Write(platform::WindowPos{1, field},
               std::string(answer.size(), '*') + std::string(kPasswordBox - answer.size(), ' '));
    box->SetCursor(platform::WindowPos{1, field + static_cast<int>(answer.size())});
    const platform::Key key = kit.WaitKey();
    if (key == platform::kKeyEnter) break;
    // Esc hands in an empty answer, which cannot match because Run asks only when a password is
    // set.
    if (key == platform::kKeyEsc) {
      answer.clear();
      break;
    }
    if (key == platform::kKeyBackspace) {
      if (!answer.empty()) answer.pop_back();
    } else if (platform::IsCharKey(key) && answer.size() < kPasswordBox) {
      answer += static_cast<char>(platform::KeyChar(key));
    }
  }
  kit.screen().SetCursorShape(platform::CursorShape::kHidden);
  return answer == settings_.password.substr(0, kPasswordLength);
}

}  // namespace poread::config
