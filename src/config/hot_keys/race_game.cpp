/*
 * Runs a race of five marks in a window: each turn draws a runner, a pause and a step at random
 * and redraws that runner, until one passes the finish or a key stops the game. RaceStepLimit ties
 * the step to the standing against runner 1.
 */
#include "config/hot_keys/race_game.h"

#include <cmath>
#include <string>

#include "platform/kit/notice.h"
#include "platform/kit/window.h"

namespace poread::config {
namespace {

using platform::Kit;
using platform::WindowPos;

constexpr int kRunners = 5;
constexpr int kFinishPast = 77;
// The last column inside the frame. A step from column 77 could reach 81, so the winner is set
// back to this one.
constexpr int kWinnerColumn = 78;
constexpr std::uint8_t kRunnerChar = 0x01;
constexpr platform::Attr kBlink = 0x80;
constexpr double kTicksPerMs = 18.2065 / 1000.0;
constexpr platform::WindowColors kRaceColours{0x07, 0x0F, 0x0E};

platform::Attr RunnerAttr(int k) {
  return static_cast<platform::Attr>(10 + k);
}
// Runners take the odd rows 1 to 9; the even rows between hold the dashed lines.
int RunnerRow(int k) {
  return 2 * k - 1;
}

}  // namespace

// Only the highest-numbered runner behind runner 1 may step up to 4, and only the highest-numbered
// one ahead is held to 1. With positions 10, 5, 12, 7, 15 runner 4 gets 4, runner 5 gets 1 and the
// rest 2. Runner 1 always gets 2.
int RaceStepLimit(const RacePositions& p, int k) {
  int highest_behind = 0;
  int highest_ahead = 0;
  for (int i = 2; i <= kRunners; ++i) {
    if (p[static_cast<std::size_t>(i - 1)] < p[0]) highest_behind = i;
    if (p[static_cast<std::size_t>(i - 1)] > p[0]) highest_ahead = i;
  }
  if (k == highest_behind) return 4;
  if (k == highest_ahead) return 1;
  return 2;
}

int RunRaceGame(Kit& kit, std::uint32_t seed) {
  std::mt19937 random(seed);
  platform::ScopedWindow w(kit.windows(), platform::ScreenRect::FromCorners(1, 10, 80, 20),
                           platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
                           kRaceColours, "[ Off to the races! ]");
  RacePositions pos{1, 1, 1, 1, 1};
  for (int k = 1; k <= kRunners; ++k) {
    if (k > 1) w->Write(WindowPos{RunnerRow(k) - 1, 1}, std::string(w->Cols(), '-'));
    w->Write(WindowPos{RunnerRow(k), 1}, std::string(1, static_cast<char>(kRunnerChar)),
             RunnerAttr(k));
  }
  platform::TimedNotice(kit, "Pondra Derby! Place Your Bets!", 10);

  std::uniform_int_distribution<int> pick(1, kRunners);
  std::uniform_int_distribution<int> wait_ms(0, 99);
  int winner = 0;
  while (winner == 0) {
    if (kit.PollKey() != platform::kKeyNone) return 0;
    const int k = pick(random);
    const int n = RaceStepLimit(pos, k);
    const auto ticks = static_cast<std::uint32_t>(std::lround(wait_ms(random) * kTicksPerMs));
    // Pauses up to 27 ms round to no tick (27 gives 0.49) and skip the wait; the poll at the top
    // of the loop still catches a key then.
    if (ticks > 0 && kit.WaitKeyFor(ticks) != platform::kKeyNone) return 0;
    int& col = pos[static_cast<std::size_t>(k - 1)];
    w->Write(WindowPos{RunnerRow(k), col}, " ");
    col += std::uniform_int_distribution<int>(1, n)(random);
    if (col > kFinishPast) {
      winner = k;
      col = kWinnerColumn;
    }
    const platform::Attr attr = winner == k ? RunnerAttr(k) | kBlink : RunnerAttr(k);
    w->Write(WindowPos{RunnerRow(k), col}, std::string(1, static_cast<char>(kRunnerChar)), attr);
  }
  kit.screen().Bell();
  kit.WaitKey();
  return winner;
}

}  // namespace poread::config
