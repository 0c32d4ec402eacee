/*
 * Checks a news ticker that scrolls in a field on the bottom screen row. Lines from Load or Append
 * join one tape, each followed by 20 full stops, and Step moves the view on by one character once
 * the delay has passed. Reset empties the tape and blanks the field.
 */
#include "config/hot_keys/ticker_tape.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace poread::config {
namespace {

using platform::Screen;

// The column counts from 1 and substr from 0, hence the minus one.
std::string Field(const Screen& s) {
  return s.RowText(s.Rows()).substr(TickerTape::kFieldColumn - 1, TickerTape::kFieldWidth);
}

TEST(TickerTapeTest, LoadAppendsNonEmptyLinesThatFit) {
  test::ScratchDir dir;
  const std::string dots(20, '.');
  test::WriteText(dir / "TTAPE.DAT",
                  "First news\r\n\nSecond\n" + std::string(960, 'x') + "\nlast\n");
  TickerTape t;
  EXPECT_EQ(t.Load((dir / "ttape.dat").string(), 100), 3);
  // The 960-character line would pass 1000 bytes with its full stops and is skipped.
  EXPECT_EQ(t.Tape(), "First news" + dots + "Second" + dots + "last" + dots);
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.Load((dir / "none.dat").string(), 100), 0);

  TickerTape full;
  EXPECT_TRUE(full.Append(std::string(980, 'y'), 0));  // exactly 1000 bytes
  EXPECT_FALSE(full.Append("z", 0));
  EXPECT_EQ(full.Tape().size(), TickerTape::kCapacity);
}

TEST(TickerTapeTest, StepsScrollRoundTheTapeAtTheDelay) {
  Screen screen;
  TickerTape t(3);
  t.Reset(screen);
  EXPECT_EQ(Field(screen), std::string(29, ' '));
  EXPECT_EQ(screen.At(platform::ScreenPos{25, 32}).attr, 0x4F);
  t.Append("ABCDE", 10);  // "ABCDE" + 20 full stops: 25 characters
  // Appending at 10 with a delay of 3 makes the first step due at 13.
  t.Step(screen, 12);     // too early
  EXPECT_EQ(t.Position(), 0u);
  t.Step(screen, 13);
  EXPECT_EQ(t.Position(), 1u);
  EXPECT_EQ(Field(screen), "ABCDE" + std::string(20, '.') + "ABCD");
  // Position 25 shows the last full stop, then the tape from its start again: 1 + 25 + 3 = 29
  // characters.
  for (std::uint32_t now = 16; t.Position() < 25; now += 3) t.Step(screen, now);
  EXPECT_EQ(Field(screen), "." + std::string("ABCDE") + std::string(20, '.') + "ABC");
  t.Step(screen, 1000);
  EXPECT_EQ(t.Position(), 1u);  // after the last character, back to the first

  t.Reset(screen);
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(Field(screen), std::string(29, ' '));
  t.Step(screen, 5000);
  EXPECT_EQ(t.Position(), 0u);
}

}  // namespace
}  // namespace poread::config
