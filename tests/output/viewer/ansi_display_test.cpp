#include "output/viewer/ansi_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kit/headless.h"

namespace poread::output {
namespace {

using platform::Cell;
using platform::HeadlessKit;
using platform::ScreenRect;
using platform::WindowPos;

class AnsiDisplayTest : public ::testing::Test {
 protected:
  // A writer over rows 3 to 12, columns 11 to 50 of the screen (10 x 40).
  AnsiWriter Writer(bool wrap = true) {
    AnsiWriterOptions options;
    options.wrap = wrap;
    options.bell = [this] { ++bells_; };
    return AnsiWriter(hk_.kit().screen(), ScreenRect{3, 11, 12, 50}, state_, options);
  }
  // The cell at a position inside the writer's area, as the user sees it.
  Cell At(int row, int col) {
    hk_.kit().Refresh();
    return hk_.backend().At(row + 2, col + 10);
  }
  std::string Row(int row) {
    hk_.kit().Refresh();
    return hk_.backend().RowText(row + 2).substr(10, 40);
  }

  HeadlessKit hk_{platform::kRows25};
  AnsiState state_;
  int bells_ = 0;
};

TEST_F(AnsiDisplayTest, ColourSequences) {
  struct Case {
    std::string text;
    platform::Attr attr;
  };
  const Case cases[] = {
      {"\x1b[1;31mX", 0x0C},           // light red on the current (black) background
      {"\x1b[0;5;34mX", 0x81},         // blinking blue
      {"\x1b[33;44mX", 0x16},          // yellow (brown) on blue
      {"\x1b[1;33;44mX", 0x1E},        // bright yellow on blue
      {"\x1b[36;41;1mX", 0x4B},        // bold after the colour still brightens it
      {"\x1b[1;32m\x1b[mX", 0x07},     // an empty parameter resets
      {"\x1b[1;31m\x1b[;32mX", 0x02},  // an empty part counts as 0
      {"\x1b[7;8;99mX", 0x07},         // remembered or ignored
      {"`[32mX", 0x02},                // the backquote starts a sequence too
  };
  for (const Case& c : cases) {
    state_ = AnsiState{};
    AnsiWriter w = Writer();
    w.Text(c.text);
    EXPECT_EQ(At(1, 1), (Cell{'X', c.attr})) << testing::PrintToString(c.text);
    EXPECT_TRUE(state_.ansi_seen);
  }
}

TEST_F(AnsiDisplayTest, ColourMapBothWays) {
  const int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(AnsiToPcColour(i), pc_of_ansi[i]);
    EXPECT_EQ(PcToAnsiColour(pc_of_ansi[i]), i);
  }
  EXPECT_EQ(AttributeSequence(0x1E), "\x1b[1;33;44m");
  EXPECT_EQ(AttributeSequence(0x9E), "\x1b[1;33;44m");  // blink dropped
  EXPECT_EQ(AttributeSequence(0x47), "\x1b[0;37;41m");
  // Every attribute without blink comes back from its own sequence.
  for (int a = 0; a < 128; ++a) {
    AnsiState state;
    AnsiWriter w(hk_.kit().screen(), ScreenRect{1, 1, 1, 1}, state);
    w.Text(AttributeSequence(static_cast<platform::Attr>(a)));
    EXPECT_EQ(state.Attribute(), a);
  }
  // AnsiSetColour keeps the blink bit as a colour and clears the flags.
  state_.bold = state_.blink = true;
  state_.SetColour(0x9E);
  EXPECT_EQ(state_.Attribute(), 0x9E);
  EXPECT_FALSE(state_.bold || state_.blink);
}

TEST_F(AnsiDisplayTest, CursorCommands) {
  struct Case {
    std::string text;
    WindowPos cursor;
  };
  const Case cases[] = {
      {"\x1b[H", {1, 1}},
      {"\x1b[5H", {5, 1}},
      {"\x1b[3;10H", {3, 10}},
      {"\x1b[;7f", {1, 7}},
      {"\x1b[0;0H", {1, 1}},
      {"\x1b[2;0012H", {2, 1}},
      {"\x1b[99;99H", {10, 40}},
      {"\x1b[5;5H\x1b[2A", {3, 5}},
      {"\x1b[5;5H\x1b[B", {6, 5}},
      {"\x1b[5;5H\x1b[3C", {5, 8}},
      {"\x1b[5;5H\x1b[9D", {5, 1}},
      {"\x1b[9A", {1, 1}},
      {"\x1b[4;4H\x1b[s\x1b[H\x1b[u", {4, 4}},
      {"ab\rc", {1, 2}},
      {"ab\nc", {2, 4}},
      {"abc\b\b", {1, 2}},
      {"a\tb", {1, 10}},
  };
  for (const Case& c : cases) {
    state_ = AnsiState{};
    AnsiWriter w = Writer();
    w.Text(c.text);
    EXPECT_EQ(w.Cursor(), c.cursor) << testing::PrintToString(c.text);
  }
}

TEST_F(AnsiDisplayTest, ClearCommandsAndControls) {
  AnsiWriter w = Writer();
  w.Text("\x1b[44m\x1b[2J");
  EXPECT_EQ(At(10, 40), (Cell{' ', 0x17}));
  w.Text("Hello\x1b[1;3H\x1b[K");
  EXPECT_EQ(Row(1).substr(0, 5), "He   ");
  // While the no-clear flag is set neither "J" nor a form feed clears.
  state_.no_clear = true;
  w.Text("\x1b[2J\x0c");
  EXPECT_EQ(Row(1).substr(0, 2), "He");
  state_.no_clear = false;
  w.Text("\x0c");
  EXPECT_EQ(Row(1).substr(0, 2), "  ");
  w.Text("\a");
  EXPECT_EQ(bells_, 1);
  // Nothing is drawn outside the area.
  EXPECT_EQ(hk_.backend().At(3, 10), (Cell{' ', platform::kAttrNormal}));
  EXPECT_EQ(hk_.backend().At(13, 11), (Cell{' ', platform::kAttrNormal}));
}

TEST_F(AnsiDisplayTest, WrappingAndScrolling) {
  AnsiWriter w = Writer();
  w.Text(std::string(40, 'a'));
  EXPECT_EQ(w.Cursor(), (WindowPos{1, 41}));  // no empty row after a full one
  w.Line("b");
  w.Text("c");
  EXPECT_EQ(Row(2).substr(0, 1), "b");
  EXPECT_EQ(Row(3).substr(0, 1), "c");
  for (int i = 0; i < 9; ++i) w.Line("line" + std::to_string(i));
  EXPECT_EQ(Row(9).substr(0, 5), "line8");
  EXPECT_EQ(Row(10), std::string(40, ' '));
  EXPECT_EQ(Row(1).substr(0, 1), "c");  // scrolled up twice

  AnsiWriter keep = Writer(false);
  keep.SetCursor({10, 39});
  keep.Text("xyz\n\nq");
  EXPECT_EQ(Row(10).substr(38, 2), "xy");
  EXPECT_EQ(keep.Cursor(), (WindowPos{10, 41}));
}

TEST_F(AnsiDisplayTest, OpenSequencesAndLongParameters) {
  AnsiWriter w = Writer();
  // An unterminated sequence at the end of a line suppresses the line end.
  w.Line("ab\x1b[1;3");
  EXPECT_EQ(w.Cursor(), (WindowPos{1, 3}));
  w.Line("1mcd");
  EXPECT_EQ(At(1, 3), (Cell{'c', 0x0C}));
  EXPECT_EQ(w.Cursor(), (WindowPos{2, 1}));
  // A new escape writes the pending parameters out as text.
  w.Text("\x1b[12\x1b[0mZ");
  EXPECT_EQ(Row(2).substr(0, 3), "12Z");
  // A "sequence" longer than its room is text.
  w.Text("\x1b" + std::string(300, 'x'));
  EXPECT_FALSE(state_.in_sequence);
  EXPECT_EQ(Row(3), std::string(40, 'x'));
}

TEST_F(AnsiDisplayTest, ColourCodes) {
  struct Case {
    std::string text;
    std::string shown;
    platform::Attr attr;  // of the first character shown
  };
  const Case cases[] = {
      {"@X1Ehello", "hello", 0x1E}, {"@1E@hello", "hello", 0x1E}, {"@XFFplain", "plain", 0x03},
      {"@X00plain", "plain", 0x03}, {"@XZZbad", "@XZZbad", 0x07}, {"@X1", "@X1", 0x07},
      {"@X4fwhite", "white", 0x4F}, {"a@b.c", "a@b.c", 0x07},
  };
  for (const Case& c : cases) {
    state_ = AnsiState{};
    AnsiWriter w = Writer();
    w.Clear();
    w.ColourCodedText(c.text, 0x03);
    EXPECT_EQ(Row(1).substr(0, c.shown.size()), c.shown) << c.text;
    EXPECT_EQ(At(1, 1).attr, c.attr) << c.text;
  }
  EXPECT_TRUE(HasColourCode("x @X1E"));
  EXPECT_FALSE(HasColourCode("mail me@example.com"));
  EXPECT_EQ(PlainText("\x1b[1;31mRed@X1E hi\x1b[2"), "Red hi");
}

TEST_F(AnsiDisplayTest, ReaderColourCodes) {
  platform::Painter painter(hk_.kit().screen(), ScreenRect{1, 1, 1, 80});
  EXPECT_EQ(WriteColourCoded(painter, {1, 1}, "a@X1Eb@07@c", 0x03), 3);
  hk_.kit().Refresh();
  EXPECT_EQ(hk_.backend().At(1, 1), (Cell{'a', 0x03}));
  EXPECT_EQ(hk_.backend().At(1, 2), (Cell{'b', 0x1E}));
  EXPECT_EQ(hk_.backend().At(1, 3), (Cell{'c', 0x07}));
}

}  // namespace
}  // namespace poread::output
