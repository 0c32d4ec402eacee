/*
 * Checks the race game's step rule on fixed positions, then plays whole races on a headless kit.
 * Keys and idle polls are queued beforehand, and a poll hook watches the frames, since the windows
 * are gone when the game returns. The result is the winner's number, or 0 for a stopped race.
 */
#include "config/hot_keys/race_game.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"

namespace poread::config {
namespace {

TEST(RaceGameTest, StepLimits) {
  struct Case {
    RacePositions pos;
    int k;
    int limit;
  };
  // Runner 1 is the yardstick: the highest-numbered runner behind it may take 4, the
  // highest-numbered ahead 1, the others 2. Being level counts as neither.
  const Case cases[] = {
      {{10, 10, 10, 10, 10}, 1, 2}, {{10, 10, 10, 10, 10}, 5, 2},
      {{10, 5, 3, 12, 20}, 3, 4},  // highest-numbered behind runner 1
      {{10, 5, 3, 12, 20}, 2, 2},  // behind, but not the highest-numbered
      {{10, 5, 3, 12, 20}, 5, 1},  // highest-numbered ahead
      {{10, 5, 3, 12, 20}, 4, 2},   {{10, 5, 3, 12, 20}, 1, 2},
      {{10, 12, 3, 1, 1}, 5, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(RaceStepLimit(c.pos, c.k), c.limit) << c.k;
}

TEST(RaceGameTest, ARaceToTheFinish) {
  platform::HeadlessKit hk;
  const std::vector<platform::Cell> before = hk.kit().screen().Cells();
  bool saw_title = false;
  bool saw_bets = false;
  int winner_row = 0;
  hk.backend().OnPoll([&](platform::HeadlessBackend& b) {
    saw_title |= b.RowText(10).find("[ Off to the races! ]") != std::string::npos;
    for (int row = 1; row <= 25; ++row) {
      saw_bets |= b.RowText(row).find("Pondra Derby! Place Your Bets!") != std::string::npos;
    }
    for (int k = 1; k <= 5; ++k) {
      const platform::Cell c = b.At(9 + 2 * k, 79);  // inside row 2k - 1, column 78
      // Runner 1 is looked for on screen row 11 with attribute 0x8B, runner 5 on row 19 with 0x8F;
      // the high bit is blinking.
      if (c.ch == 0x01 && c.attr == (0x80 | (10 + k))) winner_row = k;
    }
  });
  hk.backend().PushKey(platform::kKeyEnter);  // closes the bets notice
  hk.backend().PushIdle(3000);
  // Must come after enough idle polls, as a key during the race would stop it.
  hk.backend().PushKey(platform::CharKey('x'));
  const int winner = RunRaceGame(hk.kit(), 7);
  EXPECT_GE(winner, 1);
  EXPECT_EQ(winner_row, winner);
  EXPECT_TRUE(saw_title);
  EXPECT_TRUE(saw_bets);
  EXPECT_GE(hk.backend().Bells(), 2);  // the notice's beep and the winner's bell
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_EQ(hk.kit().screen().Cells(), before);
}

TEST(RaceGameTest, AKeyStopsTheRace) {
  platform::HeadlessKit hk;
  hk.backend().PushKeys({platform::kKeyEnter, platform::CharKey('q')});
  EXPECT_EQ(RunRaceGame(hk.kit(), 1), 0);
  EXPECT_EQ(hk.kit().windows().Depth(), 0);
}

}  // namespace
}  // namespace poread::config
