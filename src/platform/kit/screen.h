#pragma once
// The virtual text screen every part of the program draws on.
//
// The screen is 80 columns wide and 25, 43 or 50 rows high. Each cell holds one character
// byte in code page 437 and one attribute byte (foreground + 16 x background; bit 7 of the
// attribute is blink, the 8 background values 0-7 and the 16 foreground values 0-15 are the
// PC text colours). The screen is pure data: nothing here knows about terminals; a backend
// (kit.h) shows it.
//
// Coordinates. Rows and columns are 1-based, like every row and column the program
// speaks of: the top-left cell is row 1, column 1; the bottom-right is (Rows(), 80).
// There are two coordinate types that never mix implicitly:
//   ScreenPos  - a cell of the whole screen;
//   WindowPos  - a cell relative to the inside of a window (row 1, column 1 is the window's
//                first inner cell), used by Painter and Window.
// Rectangles (ScreenRect) are inclusive on all four sides. Writing outside the screen is
// not an error: every write is clipped, and reads outside give a blank cell.
//
// Clipping is done in one place, the Painter: a Painter owns an origin and a clip
// rectangle and turns WindowPos into ScreenPos; every widget draws through one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

/// An attribute byte: foreground + 16 x background (+ 0x80 for blink).
using Attr = std::uint8_t;

/// The screen is always 80 columns wide.
inline constexpr int kScreenCols = 80;
/// The row counts the screen can have.
inline constexpr int kRows25 = 25;
inline constexpr int kRows43 = 43;
inline constexpr int kRows50 = 50;

/// Light grey on black, the attribute of a blank screen.
inline constexpr Attr kAttrNormal = 0x07;

/// Builds an attribute from a foreground (0-15) and a background (0-7) colour.
constexpr Attr MakeAttr(int fg, int bg) {
  return static_cast<Attr>((fg & 0x0F) | ((bg & 0x0F) << 4));
}

/// One screen cell: a code page 437 character and its attribute.
struct Cell {
  std::uint8_t ch = ' ';
  Attr attr = kAttrNormal;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// A cell of the whole screen, 1-based.
struct ScreenPos {
  int row = 1;
  int col = 1;
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

/// A cell relative to the inside of a window (or a Painter's origin), 1-based.
struct WindowPos {
  int row = 1;
  int col = 1;
  friend bool operator==(const WindowPos&, const WindowPos&) = default;
};

/// An inclusive rectangle of screen cells, 1-based. Empty when bottom < top or right < left.
struct ScreenRect {
  int top = 1;
  int left = 1;
  int bottom = 0;
  int right = 0;

  /// The corners in the order the program's callers give them: (x1, y1) upper left and
  /// (x2, y2) lower right, x being the column and y the row.
  static constexpr ScreenRect FromCorners(int x1, int y1, int x2, int y2) {
    return ScreenRect{y1, x1, y2, x2};
  }
  constexpr int Height() const { return bottom >= top ? bottom - top + 1 : 0; }
  constexpr int Width() const { return right >= left ? right - left + 1 : 0; }
  constexpr bool Empty() const { return Height() == 0 || Width() == 0; }
  constexpr bool Contains(ScreenPos p) const {
    return p.row >= top && p.row <= bottom && p.col >= left && p.col <= right;
  }
  /// The common part of two rectangles (possibly empty).
  ScreenRect Intersect(const ScreenRect& other) const;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

/// Text cursor shapes.
enum class CursorShape : std::uint8_t { kHidden, kUnderline, kBlock };

/// A saved rectangle of cells, restored with Screen::Restore. Owned by whoever saved it.
struct SavedRegion {
  ScreenRect rect;          ///< clipped to the screen at save time
  std::vector<Cell> cells;  ///< rect.Height() rows of rect.Width() cells, row by row
};

/// The virtual screen: rows x 80 cells, the cursor, and pending bells.
class Screen {
 public:
  /// A blank screen (spaces in kAttrNormal) of 25, 43 or 50 rows.
  explicit Screen(int rows = kRows25);

  int Rows() const { return rows_; }
  int Cols() const { return kScreenCols; }
  /// The whole screen as a rectangle.
  ScreenRect Bounds() const { return ScreenRect{1, 1, rows_, kScreenCols}; }

  /// Changes the row count (25, 43 or 50) and blanks the screen.
  void Resize(int rows);

  /// The cell at `pos`; a blank cell outside the screen.
  Cell At(ScreenPos pos) const;
  /// Sets one cell; ignored outside the screen.
  void Put(ScreenPos pos, Cell cell);
  /// Writes `text` (code page 437 bytes) from `pos` to the right in `attr`; characters
  /// that fall outside the screen are dropped (no wrapping).
  void Write(ScreenPos pos, std::string_view text, Attr attr);
  /// Changes the attribute of `count` cells from `pos` to the right, keeping the characters.
  void WriteAttr(ScreenPos pos, int count, Attr attr);
  /// Fills a rectangle (clipped) with one character and attribute.
  void Fill(const ScreenRect& rect, std::uint8_t ch, Attr attr);
  /// Clears the whole screen to blanks in `attr`.
  void Clear(Attr attr = kAttrNormal);
  /// Moves the lines of `rect` up (lines > 0) or down (lines < 0), filling the freed
  /// lines with blanks in `fill`. |lines| >= height blanks the rectangle.
  void Scroll(const ScreenRect& rect, int lines, Attr fill);

  /// Copies a rectangle (clipped to the screen).
  SavedRegion Save(const ScreenRect& rect) const;
  /// Saves the whole screen.
  SavedRegion SaveAll() const { return Save(Bounds()); }
  /// Puts a saved rectangle back where it was; parts outside the current screen are dropped.
  void Restore(const SavedRegion& saved);

  /// The text cursor (1-based screen position) and its shape.
  ScreenPos Cursor() const { return cursor_; }
  void SetCursor(ScreenPos pos) { cursor_ = pos; }
  CursorShape Shape() const { return shape_; }
  void SetCursorShape(CursorShape shape) { shape_ = shape; }

  /// Sounds the bell at the next refresh (bells are counted, not merged).
  void Bell() { ++bells_; }
  /// "Tone on": a bell (the terminal has no tone generator) and the tone marked as on.
  void ToneOn(int hertz);
  /// "Tone off": marks the tone as off.
  void ToneOff() { tone_hz_ = 0; }
  /// The frequency of the tone that is on, 0 when off.
  int ToneHertz() const { return tone_hz_; }
  /// Bells asked for since the last call; the kit hands them to the backend.
  int TakeBells();

  /// The 80 character bytes of a row (code page 437); empty outside the screen.
  std::string RowText(int row) const;

  /// All cells, row by row (index (row - 1) * 80 + (col - 1)).
  const std::vector<Cell>& Cells() const { return cells_; }

 private:
  int rows_;
  std::vector<Cell> cells_;
  ScreenPos cursor_{1, 1};
  CursorShape shape_ = CursorShape::kUnderline;
  int bells_ = 0;
  int tone_hz_ = 0;
};

/// Draws on a screen through an origin and a clip rectangle. Positions are WindowPos:
/// (1, 1) is the origin cell. Nothing drawn through a Painter lands outside its clip
/// rectangle (which is itself clipped to the screen). Cheap to copy; it does not own
/// the screen.
class Painter {
 public:
  /// Origin at the clip rectangle's top-left cell.
  Painter(Screen& screen, const ScreenRect& clip);
  /// Origin anywhere (e.g. a scrolled view); only cells inside `clip` are drawn.
  Painter(Screen& screen, const ScreenRect& clip, ScreenPos origin);

  /// Rows and columns of the clip rectangle.
  int Rows() const { return clip_.Height(); }
  int Cols() const { return clip_.Width(); }
  const ScreenRect& Clip() const { return clip_; }
  Screen& GetScreen() { return *screen_; }

  ScreenPos ToScreen(WindowPos pos) const;
  /// A painter for a part of this one (local rectangle, top-left and bottom-right),
  /// clipped to this one; its origin is the part's top-left cell.
  Painter Sub(WindowPos top_left, WindowPos bottom_right) const;

  Cell At(WindowPos pos) const;
  void Put(WindowPos pos, Cell cell);
  void Write(WindowPos pos, std::string_view text, Attr attr);
  void WriteAttr(WindowPos pos, int count, Attr attr);
  /// Fills `rows` x `cols` cells from `pos`.
  void Fill(WindowPos pos, int rows, int cols, std::uint8_t ch, Attr attr);
  /// Fills the whole clip rectangle.
  void Clear(Attr attr);
  /// Scrolls the whole clip rectangle (see Screen::Scroll).
  void Scroll(int lines, Attr fill);
  /// Moves the screen cursor (not clipped: the caller decides where it may go).
  void SetCursor(WindowPos pos);

 private:
  Screen* screen_;
  ScreenRect clip_;
  ScreenPos origin_;
};

}  // namespace poread::platform
