/*
 * Shows a short message in a framed window in the middle of the screen and waits for a key. The
 * functions at the end prepare the lines and build a CentredBox, which saves the cursor, opens the
 * window and writes the text. The box is a local that must live through the wait, since its
 * destructor takes the window down once the key has been read.
 */
#include "platform/kit/notice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/text/text.h"

namespace poread::platform {

namespace {

constexpr double kTicksPerSecond = 18.2065;
// Text columns a notice may use: the screen less the frame and a blank on each side.
constexpr int kMaxTextWidth = kScreenCols - 4;

// A framed window centred on the screen, holding `lines` (each starting one blank in).
class CentredBox {
 public:
  CentredBox(Kit& kit, const std::vector<std::string>& lines, std::string_view title,
             const WindowColors& colors)
      : kit_(kit),
        shape_(kit.screen().Shape()),
        cursor_(kit.screen().Cursor()),
        window_(kit.windows(), Place(kit, lines, title), kWinFrame | kWinClear | kWinSaveBeneath,
                colors, title) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      window_->Write(WindowPos{static_cast<int>(i) + 1, 2}, lines[i]);
    }
    kit_.screen().SetCursorShape(CursorShape::kHidden);
  }
  ~CentredBox() {
    // Erased here by hand because window_ would otherwise be destroyed only after this body, when
    // the cursor has already been put back. The cursor calls therefore come last and have the
    // final word.
    window_.Erase();
    kit_.screen().SetCursorShape(shape_);
    kit_.screen().SetCursor(cursor_);
  }

 private:
  static ScreenRect Place(Kit& kit, const std::vector<std::string>& lines, std::string_view title) {
    std::size_t text = title.size();
    // The extra 2 is the blank on either side of the text: a longest line of 30 gives an inner
    // width of 32 and, with the frame, an outer width of 34.
    for (const std::string& line : lines) text = std::max(text, line.size() + 2);
    const int width = std::min(static_cast<int>(text), kScreenCols - 2) + 2;
    const int height = std::min(static_cast<int>(lines.size()), kit.screen().Rows() - 2) + 2;
    const int left = (kScreenCols - width) / 2 + 1;
    const int top = (kit.screen().Rows() - height) / 2 + 1;
    return ScreenRect{top, left, top + height - 1, left + width - 1};
  }

  Kit& kit_;
  CursorShape shape_;
  ScreenPos cursor_;
  ScopedWindow window_;
};

}  // namespace

Key TimedNotice(Kit& kit, std::string_view message, int seconds) {
  const std::string_view text = message.empty() ? "Press any key to continue" : message;
  CentredBox box(kit, WordWrap(text, kMaxTextWidth), {}, kit.colors().notice);
  kit.screen().Bell();
  kit.Speak(text);
  if (seconds <= 0) return kit.WaitKey();
  // Adding 0.5 before the cast rounds to the nearest tick: 10 seconds gives 182.565, cut to 182.
  return kit.WaitKeyFor(static_cast<std::uint32_t>(seconds * kTicksPerSecond + 0.5));
}

Key ListNotice(Kit& kit, std::string_view title, const std::vector<std::string>& lines) {
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    for (std::string& part : WordWrap(line, kMaxTextWidth)) shown.push_back(std::move(part));
  }
  CentredBox box(kit, shown, std::string(title), kit.colors().notice);
  kit.screen().Bell();
  // Speaks the caller's unwrapped lines, so a sentence is not broken where the window wraps it.
  for (const std::string& line : lines) kit.Speak(line);
  return kit.WaitKey();
}

void LowMemoryNotice(Kit& kit, std::string_view where, std::uint64_t available_bytes) {
  const std::vector<std::string> lines = {
      "  Caldin Pondra is operating under low memory conditions.",
      "    AVAILABLE MEMORY : " + std::to_string(available_bytes),
      "  Back off from what you are doing and look into why you have",
      "  a low memory situation",
  };
  const std::string title = "[ LOW MEMORY IN " + std::string(where) + "]";
  CentredBox box(kit, lines, title, kit.colors().low_memory);
  kit.WaitKey();
}

}  // namespace poread::platform
