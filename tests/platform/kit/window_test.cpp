/*
 * Opens, draws in and erases windows on a plain screen object and compares cells before and after.
 * The window stack draws straight to that screen; erasing takes the newest window first, and what
 * comes back depends on the flags it was opened with. Style settings such as shadows, frame
 * characters and solid frames are set on the stack before a window is opened. Writes to a window
 * use positions counted from its inside corner, so the frame is out of their reach.
 */
#include "platform/kit/window.h"

#include <gtest/gtest.h>

namespace poread::platform {
namespace {

// The order is window text, frame, title, as the frame test below shows.
constexpr WindowColors kColors{0x1E, 0x1B, 0x1F};

// Runs each test twice, with shadows off and on, since a shadow changes cells outside the window
// that must be put back too.
class WindowTest : public ::testing::TestWithParam<bool> {
 protected:
  WindowTest() : stack_(screen_) {
    for (int row = 1; row <= kRows25; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        // Characters and attributes vary from cell to cell, so a restore shifted by a row or
        // column would be noticed.
        screen_.Put(ScreenPos{row, col}, Cell{static_cast<std::uint8_t>('A' + (row + col) % 26),
                                              static_cast<Attr>((row * 16 + col) & 0x7F)});
      }
    }
    stack_.Style().shadows = GetParam();
  }

  // Must stay declared before stack_: members are built in this order and destroyed in reverse, so
  // the screen exists for the stack's whole life.
  Screen screen_;
  WindowStack stack_;
};

TEST_P(WindowTest, EraseRestoresEverythingBeneathInOrder) {
  const std::vector<Cell> original = screen_.Cells();
  // FromCorners takes column, row, column, row, while a braced ScreenRect takes row, column, row,
  // column.
  stack_.Open(ScreenRect::FromCorners(10, 5, 40, 12), kWinFrame | kWinClear | kWinSaveBeneath,
              kColors, "[ First ]");
  const std::vector<Cell> with_first = screen_.Cells();
  // Overlaps the first window in columns 30 to 40 and rows 10 to 12, so its saved cells include
  // part of that window.
  Window& second = stack_.Open(ScreenRect::FromCorners(30, 10, 80, 25),
                               kWinFrame | kWinClear | kWinSaveBeneath, kColors);
  second.Write(WindowPos{1, 1}, "text inside");
  EXPECT_EQ(stack_.Depth(), 2);
  EXPECT_NE(screen_.Cells(), with_first);

  // The newer window has to go first: what it saved includes the older one, and erasing it must
  // bring that back unchanged.
  stack_.EraseTop();
  EXPECT_EQ(screen_.Cells(), with_first);
  stack_.EraseTop();
  EXPECT_EQ(screen_.Cells(), original);
  EXPECT_EQ(stack_.Top(), nullptr);
  stack_.EraseTop();  // nothing open: no effect
  EXPECT_EQ(screen_.Cells(), original);
}

TEST_P(WindowTest, ScopedWindowsEraseThemselves) {
  const std::vector<Cell> original = screen_.Cells();
  {
    ScopedWindow outer(stack_, ScreenRect{2, 2, 20, 60}, kWinFrame | kWinSaveBeneath, kColors);
    // Declared last, so destroyed first, which gives the newest-first order that the saved cells
    // need. It has no frame, so its position 1, 1 is the rectangle's own corner at 4, 4.
    ScopedWindow inner(stack_, ScreenRect{4, 4, 8, 20}, kWinClear | kWinSaveBeneath, kColors);
    inner->Write(WindowPos{1, 1}, "hello");
    EXPECT_EQ(screen_.At(ScreenPos{4, 4}), (Cell{'h', kColors.window}));
  }
  EXPECT_EQ(screen_.Cells(), original);
}

INSTANTIATE_TEST_SUITE_P(Shadows, WindowTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shadowed" : "Plain"; });

TEST(WindowShadowTest, ShadowDarkensRightAndBelowKeepingCharacters) {
  Screen screen;
  screen.Fill(screen.Bounds(), 'o', 0x2E);
  WindowStack stack(screen);
  stack.Style().shadows = true;
  stack.Open(ScreenRect{3, 5, 6, 10}, kWinFrame | kWinClear | kWinSaveBeneath, kColors);
  // The character stays and only the attribute changes, from 0x2E to 0x08.
  const Cell dark{'o', 0x08};
  EXPECT_EQ(screen.At(ScreenPos{3, 11}), (Cell{'o', 0x2E}));  // beside the top row: untouched
  // The shadow is the window's outline moved one row down and one column right: column 11 on rows
  // 4 to 7, and row 7 from column 6.
  for (int row = 4; row <= 7; ++row) EXPECT_EQ(screen.At(ScreenPos{row, 11}), dark) << row;
  EXPECT_EQ(screen.At(ScreenPos{7, 5}), (Cell{'o', 0x2E}));  // below the first column: untouched
  for (int col = 6; col <= 10; ++col) EXPECT_EQ(screen.At(ScreenPos{7, col}), dark) << col;
  EXPECT_EQ(screen.At(ScreenPos{8, 11}), (Cell{'o', 0x2E}));

  // A window in the bottom-right corner has its shadow clipped away.
  const std::vector<Cell> before = screen.Cells();
  // Row 26 and column 81 do not exist, so this window has no shadow cells to save or put back.
  stack.Open(ScreenRect{20, 70, 25, 80}, kWinFrame | kWinSaveBeneath, kColors);
  stack.EraseTop();
  EXPECT_EQ(screen.Cells(), before);
}

TEST(WindowShadowTest, WithoutSaveBeneathOnlyTheShadowIsUndone) {
  Screen screen;
  screen.Fill(screen.Bounds(), '.', 0x07);
  WindowStack stack(screen);
  stack.Style().shadows = true;
  // Without kWinSaveBeneath the cells under the window are not kept, yet those under its shadow
  // are, so erasing lifts the shadow and leaves the window's own cells drawn.
  stack.Open(ScreenRect{3, 5, 6, 10}, kWinFrame | kWinClear, kColors);
  stack.EraseTop();
  EXPECT_EQ(screen.At(ScreenPos{5, 11}), (Cell{'.', 0x07}));
  EXPECT_EQ(screen.At(ScreenPos{7, 7}), (Cell{'.', 0x07}));
  EXPECT_EQ(screen.At(ScreenPos{3, 5}).ch, 0xDA);  // the window itself stays
}

TEST(WindowFrameTest, FrameTitleAndAttributes) {
  struct Case {
    const char* name;
    FrameChars frame;
    bool solid;
    std::string top;
    std::string middle;
    std::string bottom;
    Attr frame_attr;
  };
  const Case cases[] = {
      {"single", FrameChars::Single(), false, "\xDA\xC4[ Hi ]\xC4\xBF", "\xB3        \xB3",
       "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9", 0x1B},
      {"ascii", FrameChars::Ascii(), false, "+-[ Hi ]-+", "|        |", "+--------+", 0x1B},
      {"solid", FrameChars::Single(), true, "\xDA\xC4[ Hi ]\xC4\xBF", "\xB3        \xB3",
       "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9", 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    WindowStack stack(screen);
    stack.Style().frame = c.frame;
    // Solid frames keep their characters, but the attribute 0x1B becomes 0x10: the background
    // stays and the foreground drops to 0. The title is not affected.
    stack.Style().solid_frames = c.solid;
    // Ten columns wide: 8 inside, the 6-character title starts at the second inside column.
    Window& w =
        stack.Open(ScreenRect::FromCorners(11, 4, 20, 6), kWinFrame | kWinClear, kColors, "[ Hi ]");
    EXPECT_EQ(screen.RowText(4).substr(10, 10), c.top);
    EXPECT_EQ(screen.RowText(5).substr(10, 10), c.middle);
    EXPECT_EQ(screen.RowText(6).substr(10, 10), c.bottom);
    EXPECT_EQ(screen.At(ScreenPos{4, 11}).attr, c.frame_attr);
    EXPECT_EQ(screen.At(ScreenPos{6, 20}).attr, c.frame_attr);
    EXPECT_EQ(screen.At(ScreenPos{4, 13}), (Cell{'[', kColors.title}));  // title keeps its colour
    EXPECT_EQ(screen.At(ScreenPos{5, 12}), (Cell{' ', kColors.window}));
    // The frame takes one cell on each side: rows 4 to 6 leave row 5, and columns 11 to 20 leave
    // 12 to 19.
    EXPECT_EQ(w.Inner(), (ScreenRect{5, 12, 5, 19}));
  }
}

TEST(WindowFrameTest, TitleIsCentredAndCutToTheFrame) {
  Screen screen;
  WindowStack stack(screen);
  Window& w = stack.Open(ScreenRect{1, 1, 3, 80}, kWinFrame, kColors, "ABCD");
  EXPECT_EQ(screen.RowText(1).substr(38, 4), "ABCD");  // 78 inside: (78 - 4) / 2 = 37 blanks
  // Replaces the title of a window that is already open. Only 78 of the 100 letters fit, and both
  // corners must survive.
  w.SetTitle(std::string(100, 'T'));
  EXPECT_EQ(screen.RowText(1), "\xDA" + std::string(78, 'T') + "\xBF");
}

TEST(WindowContentTest, WritesClipToTheInside) {
  Screen screen;
  WindowStack stack(screen);
  // The inside is rows 6 to 8 and columns 6 to 13, three rows of eight.
  Window& w = stack.Open(ScreenRect{5, 5, 9, 14}, kWinFrame | kWinClear, kColors);
  EXPECT_EQ(w.Rows(), 3);
  EXPECT_EQ(w.Cols(), 8);
  w.Write(WindowPos{1, 1}, "0123456789ABC");
  // Local rows 0 and 4 would land on the frame in screen rows 5 and 9; the border comparisons
  // below show that both writes are dropped.
  w.Write(WindowPos{0, 1}, "frame?");
  w.Write(WindowPos{4, 1}, "frame?");
  // Local column 7 leaves two columns, so z is cut off.
  w.Write(WindowPos{2, 7}, "xyz", 0x4F);
  // The literal is split because a hex escape takes in every hex digit after it, so the digits of
  // the text would otherwise become part of the escape.
  EXPECT_EQ(screen.RowText(6).substr(4, 10),
            "\xB3"
            "01234567\xB3");
  EXPECT_EQ(screen.RowText(7).substr(4, 10), "\xB3      xy\xB3");
  EXPECT_EQ(screen.At(ScreenPos{7, 13}), (Cell{'y', 0x4F}));
  EXPECT_EQ(screen.RowText(5).substr(4, 10), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(screen.RowText(9).substr(4, 10), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");

  // Only the inside moves, so the text of its second row is now in the first.
  w.Scroll(1);
  EXPECT_EQ(screen.RowText(6).substr(5, 8), "      xy");
  w.ClearRow(1);
  EXPECT_EQ(screen.RowText(6).substr(5, 8), "        ");
  w.SetCursor(WindowPos{2, 3});
  // Local 2, 3 counts from the inside corner at 6, 6, which gives 7, 8.
  EXPECT_EQ(screen.Cursor(), (ScreenPos{7, 8}));
}

TEST(WindowContentTest, UnframedWindowInsideIsTheWholeRectangle) {
  Screen screen;
  screen.Fill(screen.Bounds(), '.', 0x07);
  WindowStack stack(screen);
  // Without the frame flag there is no border to hold the title, so it is not drawn, and all three
  // columns can be written.
  Window& w = stack.Open(ScreenRect{2, 2, 3, 4}, 0, kColors, "ignored");
  EXPECT_EQ(screen.RowText(2).substr(0, 5), ".....");  // neither cleared nor framed
  w.Write(WindowPos{1, 1}, "abcdef");
  EXPECT_EQ(screen.RowText(2).substr(0, 5), ".abc.");
}

}  // namespace
}  // namespace poread::platform
