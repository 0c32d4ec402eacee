#pragma once
// The race game (hot key Alt-H): five runners race across a window until one wins or a
// key is pressed.
//
// The window covers columns 1 to 80 and rows 10 to 20, titled "[ Off to the races! ]".
// Runner k (1 to 5) is the character 01h in attribute 10 + k on inside row 2k - 1, the
// rows between them filled with "-". Runners start at inside column 1. "Pondra Derby!
// Place Your Bets!" shows for up to 10 seconds first. Each round picks a runner at random
// and moves it 1 to n columns: n is 4 for the highest-numbered runner behind runner 1,
// 1 for the highest-numbered runner ahead of runner 1, 2 otherwise; a random wait of 0 to
// 99 ms follows. The first runner past column 77 wins: the bell sounds, it is drawn
// blinking at column 78, and the next key ends the game. A key during the race ends it.

#include <array>
#include <cstdint>
#include <random>

#include "platform/kit/kit.h"

namespace poread::config {

/// The runners' columns (1-based inside the window), runner 1 first.
using RacePositions = std::array<int, 5>;

/// The step limit of runner `k` (1 to 5) for the positions given.
int RaceStepLimit(const RacePositions& positions, int k);

/// Plays the game. Returns the winner (1 to 5), or 0 when a key ended the race first.
int RunRaceGame(platform::Kit& kit, std::uint32_t seed = std::random_device{}());

}  // namespace poread::config
