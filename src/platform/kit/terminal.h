#pragma once
// The terminal backend: shows the virtual screen on a real terminal through ncursesw and
// reads its keyboard and mouse.
//
// Only this module includes curses. It keeps the frame it showed last and writes only the
// cells that changed, with one refresh per frame. Code page 437 is drawn as Unicode; the
// 16 foreground colours use bright (A_BOLD) or the upper 8 colours of a 256-colour
// terminal, the 8 backgrounds the basic colours, and attribute bit 7 blinks.
//
// The terminal is restored (curses ended, mouse reporting off, cursor visible) when the
// backend is destroyed and on SIGINT, SIGTERM, SIGHUP, SIGSEGV and SIGABRT. A terminal
// smaller than 80 columns by the screen's rows shows a message asking for a larger window
// and waits for a resize; resizes repaint the whole frame.
//
// Keys: keypad and xterm mouse reporting are on; ESC followed quickly by a letter or digit
// is Alt plus that key; typed UTF-8 is converted to code page 437 where it has the
// character (others are dropped).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/screen.h"

namespace poread::platform {

/// A run of changed cells on one row: 1-based row and first column, and its length.
struct CellRun {
  int row = 1;
  int col = 1;
  int length = 0;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

/// The runs of cells where `wanted` differs from `shown` (both rows x 80 cells, row by
/// row), left to right, top to bottom. When `shown` has another size (nothing shown yet,
/// or the row count changed) every row is one run of 80.
std::vector<CellRun> ChangedRuns(const std::vector<Cell>& shown, const std::vector<Cell>& wanted);

/// How an attribute is drawn on a terminal.
struct TerminalColor {
  int fg = 7;          ///< terminal colour number (0-7, or 8-15 with 16+ colours)
  int bg = 0;          ///< 0-7
  bool bold = false;   ///< bright foreground through A_BOLD (terminals with 8 colours)
  bool blink = false;  ///< attribute bit 7
  friend bool operator==(const TerminalColor&, const TerminalColor&) = default;
};

/// The terminal colours of an attribute for a terminal with `colors` colours (8, 16, 256).
/// PC colour numbers (blue = 1, red = 4) are turned into ANSI order (red = 1, blue = 4).
TerminalColor AttrToTerminal(Attr attr, int colors);

class TerminalBackend final : public Backend {
 public:
  /// Takes over the terminal on stdin/stdout. Returns nullptr with `error` set when there
  /// is no terminal or curses cannot start. Only one may exist at a time.
  static std::unique_ptr<TerminalBackend> Open(bool use_mouse, std::string* error);
  ~TerminalBackend() override;

  int DeviceRows() const override;
  void Present(const Screen& screen) override;
  void Bell() override;
  InputEvent Poll(int timeout_ms) override;
  std::uint32_t Ticks() override;
  bool MousePresent() const override;
  void Suspend() override;
  void Resume() override;
  void WriteAtCursor(std::string_view text) override;

 private:
  TerminalBackend();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace poread::platform
