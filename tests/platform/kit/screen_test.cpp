/*
 * Checks the cell grid that the windows draw on, and the painter that limits drawing to a
 * rectangle of it. Most tests write partly or wholly outside the allowed area, then compare cells
 * to prove that only the part inside changed. Positions are row then column, counted from 1, and a
 * rectangle includes its last row and column. A painter has positions of its own, which it shifts
 * to its clip's corner before cutting.
 */
#include "platform/kit/screen.h"

#include <gtest/gtest.h>

namespace poread::platform {
namespace {

// A screen where every cell differs from its neighbours in character and attribute.
Screen PatternScreen(int rows = kRows25) {
  Screen screen(rows);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      // Characters run from 33 to 122, so no patterned cell holds a blank that could pass for a
      // cleared one.
      screen.Put(ScreenPos{row, col}, Cell{static_cast<std::uint8_t>('!' + (row * 7 + col) % 90),
                                           static_cast<Attr>((row * 13 + col) & 0xFF)});
    }
  }
  return screen;
}

TEST(ScreenTest, WriteIsClippedToTheRowAndScreen) {
  Screen screen;
  // Columns 77 to 80 leave room for four of the six letters.
  screen.Write(ScreenPos{3, 77}, "ABCDEF", 0x1E);
  EXPECT_EQ(screen.RowText(3).substr(76), "ABCD");
  EXPECT_EQ(screen.At(ScreenPos{4, 1}), Cell{});  // no wrap onto the next row
  // x falls on column -1 and y on 0, so z is the first letter on the screen.
  screen.Write(ScreenPos{5, -1}, "xyz", 0x1E);    // starts left of the screen
  EXPECT_EQ(screen.At(ScreenPos{5, 1}), (Cell{'z', 0x1E}));
  screen.Write(ScreenPos{26, 1}, "below", 0x1E);  // off the screen: ignored
  screen.Write(ScreenPos{0, 1}, "above", 0x1E);
  EXPECT_EQ(screen.At(ScreenPos{26, 1}), Cell{});
  EXPECT_EQ(screen.At(ScreenPos{25, 80}), Cell{});
}

TEST(ScreenTest, FillWriteAttrAndScroll) {
  Screen screen;
  // Only rows 24 to 25 and columns 78 to 80 of this rectangle exist.
  screen.Fill(ScreenRect{24, 78, 30, 90}, '#', 0x4F);
  EXPECT_EQ(screen.At(ScreenPos{25, 80}), (Cell{'#', 0x4F}));
  EXPECT_EQ(screen.At(ScreenPos{23, 80}), Cell{});
  screen.Write(ScreenPos{1, 1}, "abc", 0x07);
  // Changes the attribute of columns 2 to 6 and leaves the characters: b and c stay, and column 6
  // remains blank.
  screen.WriteAttr(ScreenPos{1, 2}, 5, 0x70);
  EXPECT_EQ(screen.At(ScreenPos{1, 1}), (Cell{'a', 0x07}));
  EXPECT_EQ(screen.At(ScreenPos{1, 2}), (Cell{'b', 0x70}));
  EXPECT_EQ(screen.At(ScreenPos{1, 6}), (Cell{' ', 0x70}));

  Screen lines;
  for (int row = 1; row <= 4; ++row) lines.Write(ScreenPos{row, 1}, std::string(1, '0' + row), 7);
  // A positive count moves rows up and blanks the freed rows at the bottom in the given attribute.
  lines.Scroll(ScreenRect{1, 1, 4, 80}, 1, 0x17);
  EXPECT_EQ(lines.RowText(1)[0], '2');
  EXPECT_EQ(lines.RowText(3)[0], '4');
  EXPECT_EQ(lines.At(ScreenPos{4, 1}), (Cell{' ', 0x17}));
  // A negative count moves rows down: the rows holding 2 and 3 go from 1 and 2 to 3 and 4.
  lines.Scroll(ScreenRect{1, 1, 4, 80}, -2, 0x07);
  EXPECT_EQ(lines.RowText(1)[0], ' ');
  EXPECT_EQ(lines.RowText(3)[0], '2');
  EXPECT_EQ(lines.RowText(4)[0], '3');
}

TEST(ScreenTest, SaveAndRestoreARegionExactly) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  const SavedRegion saved = screen.Save(ScreenRect{5, 70, 30, 90});  // reaches off the screen
  // The saved rectangle is already cut to the screen, so it names exactly the cells that Restore
  // writes back.
  EXPECT_EQ(saved.rect, (ScreenRect{5, 70, 25, 80}));
  screen.Fill(screen.Bounds(), 'x', 0x11);
  screen.Restore(saved);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenPos p{row, col};
      EXPECT_EQ(screen.At(p), saved.rect.Contains(p) ? before.At(p) : (Cell{'x', 0x11}));
    }
  }
  screen.Restore(before.SaveAll());
  EXPECT_EQ(screen.Cells(), before.Cells());
}

TEST(ScreenTest, ResizeBlanksAndChangesRows) {
  Screen screen = PatternScreen();
  screen.Resize(kRows50);
  EXPECT_EQ(screen.Rows(), 50);
  EXPECT_EQ(screen.Cells().size(), 50u * 80u);
  EXPECT_EQ(screen.RowText(50), std::string(80, ' '));
}

TEST(ScreenTest, BellsAreCountedUntilTaken) {
  Screen screen;
  screen.Bell();
  screen.ToneOn(440);
  EXPECT_EQ(screen.ToneHertz(), 440);
  // Starting a tone counts as a bell too, which makes two; taking the count resets it, while the
  // tone lasts until ToneOff.
  EXPECT_EQ(screen.TakeBells(), 2);
  EXPECT_EQ(screen.TakeBells(), 0);
  screen.ToneOff();
  EXPECT_EQ(screen.ToneHertz(), 0);
}

TEST(PainterTest, DrawsOnlyInsideItsClipWithLocalPositions) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  const ScreenRect clip{5, 10, 8, 20};
  Painter painter(screen, clip);
  EXPECT_EQ(painter.Rows(), 4);
  EXPECT_EQ(painter.Cols(), 11);
  EXPECT_EQ(painter.ToScreen(WindowPos{1, 1}), (ScreenPos{5, 10}));
  // Local column 5 is screen column 10 + 5 - 1 = 14, which leaves seven columns up to the clip's
  // edge at 20.
  painter.Write(WindowPos{1, 5}, "a long text that runs past the edge", 0x2F);
  painter.Write(WindowPos{0, 1}, "above", 0x2F);
  // The five characters cover local columns -3 to 1, so only the last one is inside.
  painter.Write(WindowPos{2, -3}, "left!", 0x2F);
  painter.Fill(WindowPos{3, 3}, 10, 100, '*', 0x3F);
  // Row 5 is one past the painter's four rows, so nothing is drawn.
  painter.Put(WindowPos{5, 1}, Cell{'!', 0x3F});
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenPos p{row, col};
      if (!clip.Contains(p)) {
        EXPECT_EQ(screen.At(p), before.At(p)) << row << "," << col;
      }
    }
  }
  EXPECT_EQ(screen.RowText(5).substr(13, 7), "a long ");
  EXPECT_EQ(screen.At(ScreenPos{6, 10}), (Cell{'!', 0x2F}));  // "left!" clipped to its end
  EXPECT_EQ(screen.At(ScreenPos{8, 20}), (Cell{'*', 0x3F}));

  // A part of a painter is clipped to the painter too.
  Painter sub = painter.Sub(WindowPos{4, 8}, WindowPos{10, 30});
  EXPECT_EQ(sub.Clip(), (ScreenRect{8, 17, 8, 20}));
  sub.Clear(0x44);
  EXPECT_EQ(screen.At(ScreenPos{8, 17}), (Cell{' ', 0x44}));
  EXPECT_EQ(screen.At(ScreenPos{9, 17}), before.At(ScreenPos{9, 17}));
}

}  // namespace
}  // namespace poread::platform
