/*
 * Turns stored screen pictures into character cells, draws them within a clipping rectangle, and
 * writes the same two layouts back from a live screen. Loading reads a bounded number of bytes and
 * hands them to the parser; showing chains loading and drawing, so a failed load leaves the screen
 * untouched. The form recorded by the parser decides how drawing turns a cell's index into a row
 * and column.
 */
#include "config/hot_keys/screen_image.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "platform/data/byte_io.h"
#include "platform/os/dos_files.h"

namespace poread::config {
namespace {

using platform::Cell;
using platform::ScreenPos;
using platform::ScreenRect;

constexpr std::string_view kWindowTag = "\x06WINDOW";
constexpr std::size_t kBsaveHeader = 7;
constexpr std::uint8_t kBsaveSignature = 0xFD;
constexpr std::uint16_t kColourTextSegment = 0xB800;

void PutClipped(platform::Screen& screen, const ScreenRect& clip, ScreenPos pos, Cell cell) {
  if (clip.Contains(pos)) screen.Put(pos, cell);
}

}  // namespace

std::optional<ScreenImage> ParseScreenImage(std::span<const std::uint8_t> bytes) {
  bytes = bytes.first(std::min(bytes.size(), kScreenImageMaxBytes));
  platform::ByteReader in(bytes);
  ScreenImage image;
  // The size is tested first so that the compare never reads past the end of a short file.
  const bool window_form =
      bytes.size() >= kWindowTag.size() &&
      std::equal(kWindowTag.begin(), kWindowTag.end(), bytes.begin(),
                 [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  std::size_t wanted = 0;
  if (window_form) {
    in.Skip(kWindowTag.size());
    image.form = ScreenImage::Form::kWindow;
    image.rect.top = in.U16();
    image.rect.left = in.U16();
    image.rect.bottom = in.U16();
    image.rect.right = in.U16();
    // A header cut short is refused along with an unusable rectangle. DrawScreenImage relies on
    // this, because it divides by the rectangle's width.
    if (!in.ok() || image.rect.Empty() || image.rect.top < 1 || image.rect.left < 1) {
      return std::nullopt;
    }
    wanted = static_cast<std::size_t>(image.rect.Height()) *
             static_cast<std::size_t>(image.rect.Width());
  } else {
    image.form = ScreenImage::Form::kBsave;
    // A file of fewer than 7 bytes is skipped to its end and gives an image with no cells, not a
    // failure.
    in.Skip(std::min(kBsaveHeader, bytes.size()));
    wanted = in.remaining() / 2;
  }
  // The stored rectangle may promise more cells than the file has, so the bytes left set the
  // bound, also for the reserve. An odd last byte is dropped: 7 bytes left make 3 cells.
  const std::size_t count = std::min(wanted, in.remaining() / 2);
  image.cells.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Cell cell;
    cell.ch = in.U8();
    cell.attr = in.U8();
    image.cells.push_back(cell);
  }
  return image;
}

std::optional<ScreenImage> LoadScreenImage(const std::string& file) {
  std::optional<std::filesystem::path> path = platform::ResolveNoCase(file);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(kScreenImageMaxBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.empty()) return std::nullopt;
  return ParseScreenImage(bytes);
}

void DrawScreenImage(platform::Screen& screen, const ScreenImage& image,
                     const std::optional<ScreenRect>& area) {
  if (image.form == ScreenImage::Form::kWindow) {
    const ScreenRect clip = area.value_or(screen.Bounds()).Intersect(screen.Bounds());
    const int width = image.rect.Width();
    for (std::size_t i = 0; i < image.cells.size(); ++i) {
      const int index = static_cast<int>(i);
      // A 10-column window at row 5, column 20 puts cell 23 at row 7, column 23.
      PutClipped(screen, clip,
                 ScreenPos{image.rect.top + index / width, image.rect.left + index % width},
                 image.cells[i]);
    }
    return;
  }
  const ScreenRect clip =
      area.value_or(ScreenRect{1, 1, screen.Rows() - 1, platform::kScreenCols})
          .Intersect(ScreenRect{1, 1, screen.Rows() - 1, platform::kScreenCols});
  if (clip.Empty()) return;
  const std::size_t limit =
      std::min(image.cells.size(), static_cast<std::size_t>(clip.Height()) * platform::kScreenCols);
  for (std::size_t i = 0; i < limit; ++i) {
    const int index = static_cast<int>(i);
    // Only the top row follows the area; columns count from screen column 1. With an area from row
    // 2, cell 85 falls on row 3, column 6, and cells left of the area are dropped, not shifted.
    PutClipped(
        screen, clip,
        ScreenPos{clip.top + index / platform::kScreenCols, 1 + index % platform::kScreenCols},
        image.cells[i]);
  }
}

bool ShowScreenImage(platform::Screen& screen, const std::string& file,
                     const std::optional<ScreenRect>& area) {
  std::optional<ScreenImage> image = LoadScreenImage(file);
  if (!image) return false;
  DrawScreenImage(screen, *image, area);
  return true;
}

// Tag and rectangle take 15 bytes. Since ParseScreenImage stops at 8175 bytes, at most (8175 - 15)
// / 2 = 4080 cells can be read back.
std::vector<std::uint8_t> WindowImageBytes(const platform::Screen& screen, const ScreenRect& rect) {
  std::vector<std::uint8_t> out;
  platform::ByteWriter w(out);
  for (char c : kWindowTag) w.U8(static_cast<std::uint8_t>(c));
  w.U16(static_cast<std::uint16_t>(rect.top));
  w.U16(static_cast<std::uint16_t>(rect.left));
  w.U16(static_cast<std::uint16_t>(rect.bottom));
  w.U16(static_cast<std::uint16_t>(rect.right));
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int col = rect.left; col <= rect.right; ++col) {
      const Cell cell = screen.At(ScreenPos{row, col});
      w.U8(cell.ch);
      w.U8(cell.attr);
    }
  }
  return out;
}

std::vector<std::uint8_t> BsaveImageBytes(const platform::Screen& screen) {
  const int rows = screen.Rows() - 1;
  // On a 25-row screen this is 24 * 80 * 2 = 3840 bytes.
  const std::uint16_t length = static_cast<std::uint16_t>(rows * platform::kScreenCols * 2);
  std::vector<std::uint8_t> out;
  platform::ByteWriter w(out);
  w.U8(kBsaveSignature);
  w.U16(kColourTextSegment);
  w.U16(0);
  w.U16(length);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      const Cell cell = screen.At(ScreenPos{row, col});
      w.U8(cell.ch);
      w.U8(cell.attr);
    }
  }
  return out;
}

}  // namespace poread::config
