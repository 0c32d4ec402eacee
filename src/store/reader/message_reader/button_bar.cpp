/*
 * Builds the reader's mouse buttons from the language texts and a fixed table, paints them, and
 * turns clicks into keys. Painting and hit testing both go by the columns and widths in
 * r.bar.buttons, so a button is clickable where it is drawn. The selected index in r.bar carries
 * the state from one click to the next, and each change to it is followed by a redraw.
 */
#include "store/reader/message_reader/button_bar.h"

#include <array>

#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/reader/message_reader/reader_state.h"

namespace poread::store {
namespace {

namespace pf = platform;

}  // namespace

std::vector<ReaderButton> ReaderButtons(const session::LanguageTable& language) {
  using namespace session::text;
  struct Fixed {
    int text;
    int column;
    int width;
    pf::Key key;
  };
  static constexpr std::array<Fixed, 7> kFixed{{{kReaderButtonPgDn, 44, 6, pf::kKeyPgDn},
                                                {kReaderButtonPgUp, 51, 6, pf::kKeyPgUp},
                                                {kReaderButtonNext, 58, 3, pf::CharKey('+')},
                                                {kReaderButtonPrevious, 62, 3, pf::CharKey('-')},
                                                {kReaderButtonDown, 66, 3, pf::kKeyDown},
                                                {kReaderButtonUp, 70, 3, pf::kKeyUp},
                                                {kReaderButtonEsc, 74, 6, pf::kKeyEsc}}};
  std::vector<ReaderButton> buttons;
  // Six wide buttons start seven columns apart, which leaves one blank between them: index 5
  // starts at 2 + 35 = 37 and ends at 42, just before the fixed buttons at 44.
  for (int i = 0; i < 6; ++i) {
    const std::string& label = language.Fetch(kReaderButton1 + i);
    // front() on an empty string is undefined, so an empty label gets kKeyNone while its button
    // keeps its place.
    const pf::Key key = label.empty()
                            ? pf::kKeyNone
                            : pf::CharKey(static_cast<std::uint8_t>(pf::ToUpper(label.front())));
    buttons.push_back(ReaderButton{label, 2 + 7 * i, 6, key});
  }
  for (const Fixed& f : kFixed) {
    buttons.push_back(ReaderButton{language.Fetch(f.text), f.column, f.width, f.key});
  }
  return buttons;
}

void DrawButtonBar(ReaderState& r) {
  pf::Painter p = r.Paint();
  const int row = r.BarRow();
  p.Fill(pf::WindowPos{row, 1}, 1, pf::kScreenCols, ' ', r.env.colours.bar);
  for (std::size_t i = 0; i < r.bar.buttons.size(); ++i) {
    const ReaderButton& b = r.bar.buttons[i];
    const pf::Attr attr = static_cast<int>(i) == r.bar.selected ? r.env.colours.selected_button
                                                                : r.env.colours.button;
    p.Write(pf::WindowPos{row, b.column}, pf::Fit(b.label, static_cast<std::size_t>(b.width)),
            attr);
  }
}

std::optional<pf::Key> ClickButtonBar(ReaderState& r, pf::ScreenPos pos) {
  if (pos.row != r.BarRow()) return std::nullopt;
  for (std::size_t i = 0; i < r.bar.buttons.size(); ++i) {
    const ReaderButton& b = r.bar.buttons[i];
    // The right edge is exclusive: column 44 with width 6 takes clicks on 44 to 49, and a click on
    // the gap at 50 leaves the selection as it was.
    if (pos.col < b.column || pos.col >= b.column + b.width) continue;
    if (r.bar.selected == static_cast<int>(i)) {
      // The selection is cleared and redrawn before the key is returned, so the next click on this
      // button selects it again.
      r.bar.selected = -1;
      DrawButtonBar(r);
      return b.key;
    }
    r.bar.selected = static_cast<int>(i);
    DrawButtonBar(r);
    return pf::kKeyNone;
  }
  return std::nullopt;
}

}  // namespace poread::store
