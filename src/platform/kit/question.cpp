/*
 * Runs small modal questions on the kit's window stack. The questions share a pattern: build the
 * text, size a centred window from it, then loop on WaitKey until a key settles the matter. Each
 * window is a ScopedWindow that saves what lies beneath it, so every return from a key loop also
 * closes the window. The yes/no form that knows Esc does the work, and the plain one reduces its
 * answer to a bool.
 */
#include "platform/kit/question.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/kit.h"
#include "platform/text/text.h"

namespace poread::platform {
namespace {

// On 25 rows a window 3 high gets top (25 - 3) / 2 + 1 = 12 and covers rows 12 to 14. Width is cut
// to the screen but height is not, so a very tall window starts at row 1 and runs past the bottom.
ScreenRect Centred(const Screen& screen, int width, int height) {
  width = std::min(width, kScreenCols);
  int top = std::max(1, (screen.Rows() - height) / 2 + 1);
  int left = std::max(1, (kScreenCols - width) / 2 + 1);
  return ScreenRect{top, left, top + height - 1, left + width - 1};
}

}  // namespace

bool AskYesNo(Kit& kit, std::string_view question, bool default_yes, const WindowColors& colors) {
  return AskYesNoOrEscape(kit, question, default_yes, colors) == Answer::kYes;
}

Answer AskYesNoOrEscape(Kit& kit, std::string_view question, bool default_yes,
                        const WindowColors& colors) {
  // Long questions wrap at blanks; the answer hint always ends the last line.
  constexpr std::size_t kWidth = kScreenCols - 8;
  const std::string text = std::string(question) + (default_yes ? " [Y/n] " : " [y/N] ");
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (rest.size() > kWidth) {
    // The search includes index kWidth itself, so a blank just after a full line still counts and
    // the line keeps all kWidth characters. With no usable blank the word is split there, which
    // also guarantees that the loop advances.
    std::size_t cut = rest.rfind(' ', kWidth);
    if (cut == std::string_view::npos || cut == 0) cut = kWidth;
    lines.emplace_back(rest.substr(0, cut));
    // Blanks at the break are dropped, but stripping stops at 7 characters, the length of the
    // hint, so a hint left alone keeps its leading blank.
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ' && rest.size() > 7) rest.remove_prefix(1);
  }
  lines.emplace_back(rest);
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  ScopedWindow w(
      kit.windows(),
      Centred(kit.screen(), static_cast<int>(widest) + 4, static_cast<int>(lines.size()) + 2),
      kWinFrame | kWinClear | kWinSaveBeneath, colors);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    w->Write(WindowPos{static_cast<int>(i) + 1, 2}, lines[i]);
  }
  w->SetCursor(
      WindowPos{static_cast<int>(lines.size()), 2 + static_cast<int>(lines.back().size())});
  // The question is spoken as it was passed in, without the bracketed hint.
  if (kit.Speaking()) {
    kit.Speak(question);
    if (!kit.speech().yes_no_prompt.empty()) kit.Speak(kit.speech().yes_no_prompt);
  }
  for (;;) {
    Key key = kit.WaitKey();
    if (key == kKeyEnter) return default_yes ? Answer::kYes : Answer::kNo;
    if (key == kKeyEsc) return Answer::kEscape;
    char c = ToUpper(static_cast<char>(KeyChar(key)));
    if (IsCharKey(key) && c == 'Y') return Answer::kYes;
    if (IsCharKey(key) && c == 'N') return Answer::kNo;
  }
}

bool AskLine(Kit& kit, std::string_view prompt, std::size_t max_length, std::string& answer,
             const WindowColors& colors, std::string_view title) {
  int field = static_cast<int>(std::min<std::size_t>(max_length, 60));
  // The field is capped at 60 columns whatever max_length is; longer text scrolls inside it.
  int width = std::min(kScreenCols, static_cast<int>(prompt.size()) + field + 5);
  ScopedWindow w(kit.windows(), Centred(kit.screen(), width, 3),
                 kWinFrame | kWinClear | kWinSaveBeneath, colors, title);
  w->Write(WindowPos{1, 2}, prompt);
  const int start = 2 + static_cast<int>(prompt.size());
  const int visible = std::max(1, w->Cols() - start);
  std::string text = answer.substr(0, max_length);
  // The text is edited in a copy, so Esc leaves the caller's answer as it was. One cell of the
  // field is kept for the cursor: with 11 visible cells and 15 characters, first is 5, the last 10
  // characters show and the cursor stands on the eleventh cell.
  for (;;) {
    // Show the tail of a text longer than the field.
    std::size_t first = text.size() >= static_cast<std::size_t>(visible)
                            ? text.size() - static_cast<std::size_t>(visible) + 1
                            : 0;
    std::string shown = text.substr(first);
    // Padding with blanks wipes characters left over from a longer text after Backspace.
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
