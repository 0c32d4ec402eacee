#include "platform/kit/terminal.h"

#include <gtest/gtest.h>

namespace poread::platform {
namespace {

// The terminal backend's frame differ and colour mapping; nothing here needs a terminal.

std::vector<Cell> Frame(int rows) {
  return std::vector<Cell>(static_cast<std::size_t>(rows) * 80);
}

void Set(std::vector<Cell>& frame, int row, int col, Cell cell) {
  frame[static_cast<std::size_t>(row - 1) * 80 + (col - 1)] = cell;
}

TEST(ChangedRunsTest, FindsRunsOfChangedCells) {
  const std::vector<Cell> shown = Frame(25);
  std::vector<Cell> wanted = shown;
  EXPECT_TRUE(ChangedRuns(shown, wanted).empty());

  Set(wanted, 1, 1, Cell{'a', 7});
  Set(wanted, 1, 2, Cell{'b', 7});
  Set(wanted, 1, 4, Cell{' ', 0x17});  // attribute change alone counts
  Set(wanted, 3, 79, Cell{'x', 7});
  Set(wanted, 3, 80, Cell{'y', 7});
  Set(wanted, 4, 1, Cell{'z', 7});
  Set(wanted, 25, 80, Cell{'!', 7});
  EXPECT_EQ(ChangedRuns(shown, wanted),
            (std::vector<CellRun>{{1, 1, 2}, {1, 4, 1}, {3, 79, 2}, {4, 1, 1}, {25, 80, 1}}));
}

TEST(ChangedRunsTest, EverythingIsNewWhenNothingOrAnotherSizeWasShown) {
  const std::vector<Cell> wanted = Frame(43);
  for (const std::vector<Cell>& shown : {std::vector<Cell>{}, Frame(25)}) {
    const std::vector<CellRun> runs = ChangedRuns(shown, wanted);
    ASSERT_EQ(runs.size(), 43u);
    EXPECT_EQ(runs.front(), (CellRun{1, 1, 80}));
    EXPECT_EQ(runs.back(), (CellRun{43, 1, 80}));
  }
}

TEST(AttrToTerminalTest, PcColoursInAnsiOrderWithBrightAndBlink) {
  struct Case {
    Attr attr;
    int colors;
    TerminalColor expected;
  };
  const Case cases[] = {
      {0x07, 16, {7, 0, false, false}},   // light grey on black
      {0x1E, 16, {11, 4, false, false}},  // yellow on blue
      {0x1E, 8, {3, 4, true, false}},     // the same with bold on an 8-colour terminal
      {0x4F, 16, {15, 1, false, false}},  // white on red
      {0x31, 16, {4, 6, false, false}},   // blue on cyan
      {0x62, 16, {2, 3, false, false}},   // green on brown
      {0x5D, 8, {5, 5, true, false}},     // light magenta on magenta
      {0x8C, 16, {9, 0, false, true}},    // blinking light red on black
      {0xF0, 16, {0, 7, false, true}},    // blink bit with a grey background
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrToTerminal(c.attr, c.colors), c.expected) << std::hex << int{c.attr};
  }
}

}  // namespace
}  // namespace poread::platform
