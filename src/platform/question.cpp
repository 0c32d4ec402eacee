/*
 * Asks the user a yes/no question or for one line of text in a small centred window. Both
 * functions block in a loop on the kit's WaitKey until a key settles the answer, and the scoped
 * window lives until they return. Keys without a meaning here just lead to the next wait.
 */
#include "platform/question.h"

#include <algorithm>
#include <cctype>

#include "platform/keys.h"
#include "platform/kit.h"

namespace poread::platform {
namespace {

ScreenRect Centred(const Screen& screen, int width, int height) {
  width = std::min(width, kScreenCols);
  // Positions count from 1: with 25 rows and height 3, top is 22 / 2 + 1 = 12 and the last row 14.
  // The lower bound of 1 covers a window taller than the screen.
  int top = std::max(1, (screen.Rows() - height) / 2 + 1);
  int left = std::max(1, (kScreenCols - width) / 2 + 1);
  return ScreenRect{top, left, top + height - 1, left + width - 1};
}

}  // namespace

bool AskYesNo(Kit& kit, std::string_view question, bool default_yes, const WindowColors& colors) {
  const std::string suffix = default_yes ? " [Y/n] " : " [y/N] ";
  std::string text = std::string(question) + suffix;
  // Leaves room for the 4 columns added to the text length for the window width.
  if (text.size() > kScreenCols - 4) text.resize(kScreenCols - 4);
  ScopedWindow w(kit.windows(), Centred(kit.screen(), static_cast<int>(text.size()) + 4, 3),
                 kWinFrame | kWinClear | kWinSaveBeneath, colors);
  w->Write(WindowPos{1, 2}, text);
  w->SetCursor(WindowPos{1, 2 + static_cast<int>(text.size())});
  for (;;) {
    Key key = kit.WaitKey();
    if (key == kKeyEnter) return default_yes;
    if (key == kKeyEsc) return false;
    char c = static_cast<char>(std::toupper(KeyChar(key)));
    if (IsCharKey(key) && c == 'Y') return true;
    if (IsCharKey(key) && c == 'N') return false;
  }
}

bool AskLine(Kit& kit, std::string_view prompt, std::size_t max_length, std::string& answer,
             const WindowColors& colors, std::string_view title) {
  int field = static_cast<int>(std::min<std::size_t>(max_length, 60));
  int width = std::min(kScreenCols, static_cast<int>(prompt.size()) + field + 5);
  ScopedWindow w(kit.windows(), Centred(kit.screen(), width, 3),
                 kWinFrame | kWinClear | kWinSaveBeneath, colors, title);
  w->Write(WindowPos{1, 2}, prompt);
  const int start = 2 + static_cast<int>(prompt.size());
  const int visible = std::max(1, w->Cols() - start);
  // Editing works on a copy, so Esc leaves answer untouched.
  std::string text = answer.substr(0, max_length);
  for (;;) {
    // Show the tail of a text longer than the field.
    std::size_t first = text.size() >= static_cast<std::size_t>(visible)
                            ? text.size() - static_cast<std::size_t>(visible) + 1
                            : 0;
    // With visible 10 and 12 characters typed, first is 3: nine characters show and the tenth cell
    // stays free for the cursor.
    std::string shown = text.substr(first);
    // The blanks also wipe a character just removed by backspace.
    shown.resize(static_cast<std::size_t>(visible), ' ');
    w->Write(WindowPos{1, start}, shown, colors.title);
    w->SetCursor(WindowPos{1, start + static_cast<int>(text.size() - first)});
    Key key = kit.WaitKey();
    if (key == kKeyEnter) {
      answer = text;
      return true;
    }
    if (key == kKeyEsc) return false;
    if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (IsCharKey(key) && key != 0x7F && text.size() < max_length) {
      text += static_cast<char>(KeyChar(key));
    }
  }
}

}  // namespace poread::platform
