/*
 * Feeds terminal output into a small framed window and reads the screen back, then checks the
 * opposite direction, keys turned into the bytes a terminal sends. The teletype keeps its cursor
 * between Feed calls, so later text in a test continues from the earlier state.
 */
#include "config/runner/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kit/headless.h"

namespace poread::config {
namespace {

// A framed window whose inside is 10 columns by 3 rows, from screen row 2, column 2.
class TeletypeTest : public ::testing::Test {
 protected:
  TeletypeTest()
      : window_(hk_.kit().windows(), platform::ScreenRect::FromCorners(1, 1, 12, 5),
                platform::kWinFrame | platform::kWinClear, platform::WindowColors{}, {}),
        tty_(hk_.kit(), window_.get()) {}

  // The inside of window row `row`.
  std::string Row(int row) { return hk_.kit().screen().RowText(row + 1).substr(1, 10); }

  // The order matters: the window is built on the kit and the teletype on the window, and they are
  // destroyed in reverse.
  platform::HeadlessKit hk_;
  platform::ScopedWindow window_;
  WindowTeletype tty_;
};

TEST_F(TeletypeTest, ControlCharactersAndUtf8) {
  tty_.Feed("ab\tc\r\nd\xC3\xA9\x01x\bY");
  EXPECT_EQ(Row(1), "ab      c ");
  EXPECT_EQ(Row(2), "d\x82Y       ");  // é is 0x82 in code page 437; BS steps back
}

TEST_F(TeletypeTest, WrapsScrollsAndObeysTheCursorSequences) {
  // Twelve characters wrap after ten, leaving AB on row 2; line4 then needs a fourth row and
  // scrolls everything up by one.
  tty_.Feed("0123456789AB\r\nline3\r\nline4");
  EXPECT_EQ(Row(1), "AB        ");  // the first row scrolled away
  EXPECT_EQ(Row(2), "line3     ");
  EXPECT_EQ(Row(3), "line4     ");
  // The title and character set sequences must be swallowed without printing anything.
  tty_.Feed("\x1b[2J\x1b]0;title\x07\x1b[2;3Hx\x1b(B");
  EXPECT_EQ(Row(1), "          ");
  EXPECT_EQ(Row(2), "  x       ");
  tty_.Feed("\x1b[1;1Habcdef\x1b[1;3H\x1b[K");
  EXPECT_EQ(Row(1), "ab        ");
}

TEST(TerminalKeyBytesTest, KeysAsATerminalSendsThem) {
  struct Case {
    platform::Key key;
    std::string bytes;
  };
  // Alt puts an escape before the character, and a key without a sequence here, such as F1, sends
  // nothing.
  const Case cases[] = {
      {platform::kKeyEnter, "\r"},      {platform::kKeyBackspace, "\x7f"},
      {platform::kKeyUp, "\x1b[A"},     {platform::kKeyDel, "\x1b[3~"},
      {platform::CharKey('a'), "a"},    {platform::CharKey(0x82), "\xC3\xA9"},
      {platform::AltKey('X'), "\x1bx"}, {platform::CtrlKey('c'), "\x03"},
      {platform::FunctionKey(1), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalKeyBytes(c.key), c.bytes) << c.key;
}

}  // namespace
}  // namespace poread::config
