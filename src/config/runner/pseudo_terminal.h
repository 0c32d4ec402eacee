#pragma once
// A program run on a pseudo-terminal and shown inside a window: the reader's window form
// of a command.
//
// The child gets a terminal the size of the window (TERM=dumb, COLUMNS and LINES set);
// what it writes is drawn into the window by a small teletype, and the keys typed while
// it runs are passed to it as a terminal would send them. The teletype takes UTF-8 text
// (drawn as code page 437); carriage return, line feed, backspace, tab and bell work;
// escape sequences are read and, except for clearing the window, clearing to the end of
// the line and placing the cursor, ignored. At the right edge the text goes on on the
// next row, and below the last row the window scrolls.

#include <string>
#include <string_view>

#include "config/runner/child_process.h"
#include "platform/kit/keys.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"

namespace poread::config {

/// Draws a child's output into a window, from its top-left corner (1-based window
/// positions). The window must outlive the teletype.
class WindowTeletype {
 public:
  WindowTeletype(platform::Kit& kit, platform::Window& window);

  /// Draws `bytes` and leaves the window's cursor after them.
  void Feed(std::string_view bytes);

 private:
  enum class Escape { kNone, kStart, kCharset, kCsi, kOsc, kOscEnd };

  void FeedByte(unsigned char b);
  void Utf8Byte(unsigned char b);
  void Put(unsigned char ch);
  void LineFeed();
  void Csi(char final);

  platform::Kit& kit_;
  platform::Window& window_;
  int row_ = 1;
  int col_ = 1;
  Escape escape_ = Escape::kNone;
  std::string params_;
  std::string pending_;
  std::size_t need_ = 0;
};

/// The bytes a terminal sends for `key` (UTF-8 for characters, ESC + letter for Alt
/// letters, the usual sequences for the cursor keys); empty for keys it has none for.
std::string TerminalKeyBytes(platform::Key key);

/// Runs `plan` on a pseudo-terminal shown in `window` until it ends.
RunResult RunInWindow(platform::Kit& kit, platform::Window& window, const ExecPlan& plan,
                      const ChildSetup& setup);

}  // namespace poread::config
