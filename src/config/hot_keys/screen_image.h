#pragma once
// Screen images (".BSV" files): the boss screen, the screen saver's picture, the desktop
// background of a packet (DESKTOP.BSV) and screen-image bulletins.
//
// At most the first 8175 bytes of a file are read. Two forms:
// - window form: the length-prefixed text "WINDOW" (7 bytes: 06h "WINDOW"), the 16-bit
//   little-endian top row, left column, bottom row and right column (1-based, inclusive),
//   then for each row from top to bottom the (right - left + 1) cells as character byte
//   and attribute byte; the cells go to those rows and columns of the screen;
// - anything else is a BSAVE image: a 7-byte header (FDh, segment, offset, length; not
//   looked at), then character and attribute pairs laid on the screen from the top-left
//   cell, 80 to a row, at most (rows - 1) x 160 bytes (the last row is never covered).
// A file shorter than its rectangle shows the cells it has. The blanking of the old
// colour adapter has no counterpart here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/screen.h"

namespace poread::config {

/// Bytes of a screen-image file that are read.
inline constexpr std::size_t kScreenImageMaxBytes = 8175;

/// A parsed screen image.
struct ScreenImage {
  enum class Form : std::uint8_t { kWindow, kBsave };
  Form form = Form::kBsave;
  /// Window form: the rectangle as stored (1-based). BSAVE: unused.
  platform::ScreenRect rect;
  /// The cells in file order (row by row; BSAVE rows are 80 wide). May be fewer than the
  /// rectangle holds when the file was short.
  std::vector<platform::Cell> cells;
};

/// Parses the bytes of a screen-image file (only the first kScreenImageMaxBytes count).
/// nullopt for a window form whose rectangle is empty or has a zero coordinate.
std::optional<ScreenImage> ParseScreenImage(std::span<const std::uint8_t> bytes);

/// Reads and parses a file; nullopt when it is missing, unreadable or empty. The last
/// part of the name is matched without regard to case.
std::optional<ScreenImage> LoadScreenImage(const std::string& file);

/// Draws an image. Without `area`, a window form lands where it says and a BSAVE image
/// from row 1 down to the second-last row. With `area` (the desktop background, rows 2
/// to rows - 1), a BSAVE image starts at the area's top row and neither form draws
/// outside the area.
void DrawScreenImage(platform::Screen& screen, const ScreenImage& image,
                     const std::optional<platform::ScreenRect>& area = std::nullopt);

/// `ShowScreenImage`: loads and draws `file`; false (nothing drawn) when it cannot be
/// loaded.
bool ShowScreenImage(platform::Screen& screen, const std::string& file,
                     const std::optional<platform::ScreenRect>& area = std::nullopt);

/// The bytes of a window-form image of `rect` of the screen.
std::vector<std::uint8_t> WindowImageBytes(const platform::Screen& screen,
                                           const platform::ScreenRect& rect);
/// The bytes of a BSAVE image of the screen's rows 1 to rows - 1.
std::vector<std::uint8_t> BsaveImageBytes(const platform::Screen& screen);

}  // namespace poread::config
