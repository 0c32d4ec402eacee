/*
 * Checks both saved screen forms by turning screens into bytes, parsing them and drawing them on
 * blank screens. The window form carries its own corners, while the BSAVE form is a run of cells
 * from the top left without the last row. Drawing is also tried with short data, smaller screens
 * and a limiting area, and broken input must give no image.
 */
#include "config/hot_keys/screen_image.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace poread::config {
namespace {

using platform::Cell;
using platform::Screen;
using platform::ScreenPos;
using platform::ScreenRect;

// A screen with a different character and attribute in every cell.
Screen Patterned(int rows) {
  Screen s(rows);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Both values wrap at 256: row 50, column 80 gives 430 for the character, stored as 174.
      s.Put(ScreenPos{row, col}, Cell{static_cast<std::uint8_t>(row * 7 + col),
                                      static_cast<std::uint8_t>(row + col * 3)});
    }
  }
  return s;
}

TEST(ScreenImageTest, WindowFormBytesExactly) {
  Screen s;
  s.Write(ScreenPos{3, 5}, "AB", 0x1E);
  s.Write(ScreenPos{4, 5}, "CD", 0x4F);
  // A length byte and the name, then top 3, left 5, bottom 4 and right 6 as 16-bit numbers, low
  // byte first, then character and attribute pairs row by row.
  const std::vector<std::uint8_t> expected = {0x06, 'W', 'I',  'N', 'D',  'O', 'W', 3,
                                              0,    5,   0,    4,   0,    6,   0,   'A',
                                              0x1E, 'B', 0x1E, 'C', 0x4F, 'D', 0x4F};
  EXPECT_EQ(WindowImageBytes(s, ScreenRect{3, 5, 4, 6}), expected);

  Screen shown;
  auto image = ParseScreenImage(expected);
  ASSERT_TRUE(image);
  DrawScreenImage(shown, *image);
  EXPECT_EQ(shown.Cells(), s.Cells());
}

TEST(ScreenImageTest, RoundTripOfBothFormsThroughAFile) {
  test::ScratchDir dir;
  for (int rows : {25, 50}) {
    const Screen original = Patterned(rows);
    test::WriteBytes(dir / "WIN.BSV", WindowImageBytes(original, ScreenRect{2, 10, rows, 70}));
    test::WriteBytes(dir / "FULL.BSV", BsaveImageBytes(original));

    Screen from_window(rows);
    EXPECT_TRUE(ShowScreenImage(from_window, (dir / "win.bsv").string()));  // any case
    Screen from_bsave(rows);
    EXPECT_TRUE(ShowScreenImage(from_bsave, (dir / "FULL.BSV").string()));
    for (int row = 1; row <= rows; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const ScreenPos p{row, col};
        // No lower limit is needed, because the window reaches the last row at both screen
        // heights.
        const bool in_window = row >= 2 && col >= 10 && col <= 70;
        EXPECT_EQ(from_window.At(p), in_window ? original.At(p) : Cell{}) << row << "," << col;
        // The BSAVE form holds 24 of 25 rows or 49 of 50, so the last row stays blank.
        EXPECT_EQ(from_bsave.At(p), row < rows ? original.At(p) : Cell{}) << row << "," << col;
      }
    }
  }
}

TEST(ScreenImageTest, BsaveFromAFileHeaderAndAShortFile) {
  // A BSAVE file as another program writes it: only the cells it has are drawn.
  std::vector<std::uint8_t> bytes = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  // The header's length, 0x0FA0, promises 4000 bytes, but only 171 follow: 85 cells and one odd
  // byte.
  for (int i = 0; i < 85; ++i) {
    bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
    bytes.push_back(0x17);
  }
  bytes.push_back('z');  // half a cell
  Screen s;
  auto image = ParseScreenImage(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->form, ScreenImage::Form::kBsave);
  DrawScreenImage(s, *image);
  EXPECT_EQ(s.At(ScreenPos{1, 1}), (Cell{'a', 0x17}));
  // Cell 85 is 80 + 5, so row 2, column 5; its letter is 84 % 26 = 6 places after 'a', a 'g'.
  EXPECT_EQ(s.At(ScreenPos{2, 5}), (Cell{static_cast<std::uint8_t>('a' + 84 % 26), 0x17}));
  EXPECT_EQ(s.At(ScreenPos{2, 6}), Cell{});
}

TEST(ScreenImageTest, NeverPastTheLastRowNorOutsideTheArea) {
  const Screen big = Patterned(50);
  const std::vector<std::uint8_t> bsave = BsaveImageBytes(big);  // 49 rows
  auto image = ParseScreenImage(bsave);
  ASSERT_TRUE(image);
  Screen s;  // 25 rows
  DrawScreenImage(s, *image);
  EXPECT_EQ(s.At(ScreenPos{24, 80}), big.At(ScreenPos{24, 80}));
  EXPECT_EQ(s.At(ScreenPos{25, 1}), Cell{});

  // The desktop background: from row 2, never on the status row.
  Screen desk;
  // With no position of its own, a BSAVE picture starts at the top of the area: its row 1 lands on
  // row 2 and its row 23 on row 24.
  DrawScreenImage(desk, *image, ScreenRect{2, 1, 24, 80});
  EXPECT_EQ(desk.At(ScreenPos{1, 1}), Cell{});
  EXPECT_EQ(desk.At(ScreenPos{2, 1}), big.At(ScreenPos{1, 1}));
  EXPECT_EQ(desk.At(ScreenPos{24, 80}), big.At(ScreenPos{23, 80}));
  EXPECT_EQ(desk.At(ScreenPos{25, 1}), Cell{});

  auto window = ParseScreenImage(WindowImageBytes(big, ScreenRect{1, 1, 25, 80}));
  ASSERT_TRUE(window);
  Screen desk2;
  // A window picture keeps its own rows and is merely cut to the area, so its row 2 stays on row 2
  // and its row 1 is lost.
  DrawScreenImage(desk2, *window, ScreenRect{2, 1, 24, 80});
  EXPECT_EQ(desk2.At(ScreenPos{1, 1}), Cell{});
  EXPECT_EQ(desk2.At(ScreenPos{2, 1}), big.At(ScreenPos{2, 1}));
  EXPECT_EQ(desk2.At(ScreenPos{25, 1}), Cell{});
}

TEST(ScreenImageTest, MissingAndBrokenFiles) {
  test::ScratchDir dir;
  Screen s;
  EXPECT_FALSE(ShowScreenImage(s, (dir / "NONE.BSV").string()));
  test::WriteBytes(dir / "EMPTY.BSV", {});
  EXPECT_FALSE(ShowScreenImage(s, (dir / "EMPTY.BSV").string()));
  // A window form with its bottom above its top, or a zero corner.
  EXPECT_FALSE(ParseScreenImage(
      std::vector<std::uint8_t>{0x06, 'W', 'I', 'N', 'D', 'O', 'W', 5, 0, 1, 0, 4, 0, 80, 0}));
  EXPECT_FALSE(ParseScreenImage(
      std::vector<std::uint8_t>{0x06, 'W', 'I', 'N', 'D', 'O', 'W', 0, 0, 1, 0, 4, 0, 80, 0}));
  // The name is complete, but the data ends after one of the eight corner bytes.
  EXPECT_FALSE(ParseScreenImage(std::vector<std::uint8_t>{0x06, 'W', 'I', 'N', 'D', 'O', 'W', 1}));
  // Files that could not be shown must leave the screen untouched.
  EXPECT_EQ(s.Cells(), Screen().Cells());
}

}  // namespace
}  // namespace poread::config
