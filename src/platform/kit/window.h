#pragma once
// Windows on the virtual screen and the stack they live in.
//
// A window is a rectangle of the screen given by its outer corners (1-based, frame
// included), with an optional frame, an optional title centred in the top frame line,
// and its window, frame and title attributes. Opening a window draws it at once on top
// of everything; only the top window is erased, which puts back exactly the cells (and
// attributes) that were beneath it and beneath its shadow. Without the save-beneath flag
// the window's own area is left as it is when erased (its shadow is still undone).
//
// Inside a window, positions are WindowPos: (1, 1) is the first cell inside the frame
// (the window's top-left cell when it has no frame); everything written through the
// window is clipped to its inside.
//
// The global style (shadows, solid frames, frame characters) applies to windows opened
// after it is changed. A shadow darkens the column right of the window and the row below
// it (offset by one), keeping the characters; it is clipped to the screen.
//
// The stack owns its windows; a Window& stays valid until that window is erased.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/screen.h"

namespace poread::platform {

/// Window flags (combine with |).
inline constexpr std::uint8_t kWinFrame = 0x01;        ///< draw a frame on the outer edge
inline constexpr std::uint8_t kWinClear = 0x02;        ///< fill the inside with blanks
inline constexpr std::uint8_t kWinSaveBeneath = 0x04;  ///< restore the cells beneath on erase

struct WindowColors {
  Attr window = kAttrNormal;  ///< inside, and the default for writes
  Attr frame = kAttrNormal;
  Attr title = kAttrNormal;
};

/// Frame characters (code page 437), in the order the program sets them: vertical,
/// horizontal, then the corners lower right, upper right, lower left, upper left.
struct FrameChars {
  std::uint8_t vertical = 0xB3;
  std::uint8_t horizontal = 0xC4;
  std::uint8_t lower_right = 0xD9;
  std::uint8_t upper_right = 0xBF;
  std::uint8_t lower_left = 0xC0;
  std::uint8_t upper_left = 0xDA;

  /// Single-line box drawing (the default).
  static constexpr FrameChars Single() { return FrameChars{}; }
  /// Double-line box drawing.
  static constexpr FrameChars Double() { return FrameChars{0xBA, 0xCD, 0xBC, 0xBB, 0xC8, 0xC9}; }
  /// Plain ASCII for terminals without line drawing: "|", "-" and "+" corners.
  static constexpr FrameChars Ascii() { return FrameChars{'|', '-', '+', '+', '+', '+'}; }
  friend bool operator==(const FrameChars&, const FrameChars&) = default;
};

/// Settings shared by all windows.
struct WindowStyle {
  bool shadows = false;       ///< every window gets a shadow
  bool solid_frames = false;  ///< frames drawn with the foreground of their attribute cleared
  FrameChars frame;           ///< frame characters
  Attr shadow_attr = 0x08;    ///< attribute of shadowed cells
};

class Window {
 public:
  /// Outer rectangle (frame included), as opened (it may reach beyond the screen).
  const ScreenRect& Outer() const { return outer_; }
  /// The inside: Outer() less the frame.
  ScreenRect Inner() const;
  bool Framed() const { return (flags_ & kWinFrame) != 0; }
  std::uint8_t Flags() const { return flags_; }
  const WindowColors& Colors() const { return colors_; }
  const std::string& Title() const { return title_; }

  /// Rows and columns inside.
  int Rows() const { return Inner().Height(); }
  int Cols() const { return Inner().Width(); }

  /// A painter over the inside (WindowPos (1, 1) = first inner cell).
  Painter Paint();
  /// Writes text inside the window (clipped), in `attr` or the window attribute.
  void Write(WindowPos pos, std::string_view text, Attr attr);
  void Write(WindowPos pos, std::string_view text) { Write(pos, text, colors_.window); }
  /// Blanks the inside in the window attribute.
  void Clear();
  /// Blanks one inside row.
  void ClearRow(int row);
  /// Scrolls the inside up (lines > 0) or down (lines < 0).
  void Scroll(int lines);
  /// Places the screen cursor at an inside position.
  void SetCursor(WindowPos pos);
  /// Changes the title and redraws the frame.
  void SetTitle(std::string_view title);
  /// Changes the attributes (the caller redraws what it needs; the frame is redrawn).
  void SetColors(const WindowColors& colors);
  /// Draws the frame and title again (after something drew over them).
  void DrawFrame();

 private:
  friend class WindowStack;
  Window(Screen& screen, const ScreenRect& outer, std::uint8_t flags, const WindowColors& colors,
         std::string_view title, const WindowStyle& style);

  Screen* screen_;
  ScreenRect outer_;
  std::uint8_t flags_;
  WindowColors colors_;
  std::string title_;
  WindowStyle style_;         ///< the style in force when the window was opened
  SavedRegion beneath_;       ///< the window's area, when saved
  SavedRegion shadow_right_;  ///< cells under the shadow, when shadowed
  SavedRegion shadow_bottom_;
};

/// The stack of open windows on one screen.
class WindowStack {
 public:
  explicit WindowStack(Screen& screen) : screen_(&screen) {}
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;

  /// Opens a window from its outer rectangle and displays it on top.
  Window& Open(const ScreenRect& outer, std::uint8_t flags, const WindowColors& colors,
               std::string_view title = {});
  /// Erases the top window (see the header comment). Does nothing when none is open.
  void EraseTop();
  /// The top window, or nullptr.
  Window* Top();
  int Depth() const { return static_cast<int>(windows_.size()); }

  WindowStyle& Style() { return style_; }
  const WindowStyle& Style() const { return style_; }

 private:
  Screen* screen_;
  WindowStyle style_;
  std::vector<std::unique_ptr<Window>> windows_;
};

/// Opens a window and erases it when it goes out of scope (unless erased before).
/// Scoped windows must be erased in reverse order of opening, which scopes guarantee.
class ScopedWindow {
 public:
  ScopedWindow(WindowStack& stack, const ScreenRect& outer, std::uint8_t flags,
               const WindowColors& colors, std::string_view title = {});
  ~ScopedWindow();
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

  Window& get() { return *window_; }
  Window* operator->() { return window_; }
  /// Erases the window now (it must be the top one).
  void Erase();

 private:
  WindowStack* stack_;
  Window* window_;
};

}  // namespace poread::platform
