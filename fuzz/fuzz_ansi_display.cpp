// Feeds arbitrary bytes through the ANSI writer and the viewer's colour-code path onto an
// area of the screen, and checks that nothing outside the area changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "output/viewer/ansi_display.h"

using namespace poread;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  platform::Screen screen(platform::kRows25);
  screen.Fill(screen.Bounds(), '#', 0x12);
  const platform::ScreenRect area{5, 11, 14, 60};
  output::AnsiState state;
  state.no_clear = (data[0] & 0x02) != 0;
  output::AnsiWriterOptions options;
  options.wrap = (data[0] & 0x01) != 0;
  options.bell = [] {};
  output::AnsiWriter writer(screen, area, state, options);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 0x04) != 0) {
    writer.ColourCodedText(text, 0x03);
  } else {
    writer.Line(text);
  }
  (void)output::PlainText(text);
  const platform::WindowPos cursor = writer.Cursor();
  if (cursor.row < 1 || cursor.row > area.Height() || cursor.col < 1 ||
      cursor.col > area.Width() + 1) {
    std::abort();
  }
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      if (area.Contains({row, col})) continue;
      if (!(screen.At({row, col}) == platform::Cell{'#', 0x12})) std::abort();
    }
  }
  return 0;
}
