#pragma once
// The reader's bar of 13 mouse buttons on row (screen rows - 1). A first click on a button
// selects it (drawn in the selected colour), a second click on it presses it: the button
// stands for a key. Columns are 1-based.

#include <optional>
#include <string>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "session/services/language_table.h"

namespace poread::store {

struct ReaderState;

/// One button of the bar.
struct ReaderButton {
  std::string label;
  int column = 1;  ///< 1-based
  int width = 1;
  platform::Key key = platform::kKeyNone;
};
/// The 13 buttons: texts 80..85 at columns 2, 9, 16, 23, 30, 37 (each key the text's first
/// character), then 86 PgDn at 44, 87 PgUp at 51, 88 '+' at 58, 89 '-' at 62, 90 Down at
/// 66, 91 Up at 70 and 92 Esc at 74.
std::vector<ReaderButton> ReaderButtons(const session::LanguageTable& language);

/// The bar of one run of the reader.
struct ButtonBar {
  std::vector<ReaderButton> buttons;
  int selected = -1;  ///< index of the button clicked once, or -1
};

/// Draws the bar.
void DrawButtonBar(ReaderState& r);

/// A left click at `pos`. Returns nothing when it hit no button; the button's key when it
/// pressed a selected button; kKeyNone when it only selected one.
std::optional<platform::Key> ClickButtonBar(ReaderState& r, platform::ScreenPos pos);

}  // namespace poread::store
