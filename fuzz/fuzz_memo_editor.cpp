// Feeds arbitrary bytes to the memo editor: the first part is a text (a file the user
// opens may hold anything), the rest a stream of keys. Whatever happens, the editor's
// promises must hold: the size is the size of the text it would save, no line is longer
// than the longest the editor holds, the cursor and the block stay inside the text, and
// the buffer and line limits are never passed by an edit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/kit/memo_editor.h"
#include "platform/kit/screen.h"

using namespace poread::platform;

namespace {

// Keys the editor binds, picked by a byte; other bytes type themselves.
constexpr Key kKeys[] = {kKeyLeft,      kKeyRight,    kKeyUp,       kKeyDown,      kKeyCtrlLeft,
                         kKeyCtrlRight, kKeyHome,     kKeyEnd,      kKeyPgUp,      kKeyPgDn,
                         kKeyCtrlHome,  kKeyCtrlEnd,  kKeyEnter,    kKeyBackspace, kKeyDel,
                         kKeyIns,       kKeyTab,      kKeyCtrlY,    kKeyCtrlB,     kKeyCtrlK,
                         kKeyCtrlO,     CharKey('B'), CharKey('K'), CharKey('C'),  CharKey('V'),
                         CharKey('Y'),  CharKey('H'), CharKey('I'), CharKey('W'),  CharKey(' ')};

void Check(const MemoEditor& ed, std::size_t buffer, int max_lines, std::size_t size_before,
           int lines_before) {
  if (ed.LineCount() < 1) std::abort();
  if (ed.Size() != ed.Text().size()) std::abort();
  for (const std::string& line : ed.Lines()) {
    if (line.size() > static_cast<std::size_t>(kMemoMaxLineLength)) std::abort();
  }
  const MemoPos c = ed.Cursor();
  if (c.line < 0 || c.line >= ed.LineCount() || c.col < 0 ||
      static_cast<std::size_t>(c.col) > ed.Lines()[c.line].size()) {
    std::abort();
  }
  // An edit may only grow the text while it stays within the limits.
  if (ed.Size() > size_before && ed.Size() > buffer) std::abort();
  if (ed.LineCount() > lines_before && ed.LineCount() > max_lines) std::abort();
  if (ed.BlockShown() && ed.BlockText().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t text_size = data[0] % (size - 2);
  MemoOptions options;
  options.buffer_size = 64 + data[1] * 4;
  options.max_lines = 1 + data[2] % 40;
  options.wrap_column = 1 + data[2] % 30;
  options.tab_size = 1 + data[1] % 9;
  MemoEditor ed(options);
  ed.SetErrorProc([](int code) {
    if (code < 1 || code > 4) std::abort();
  });
  ed.SetText(std::string_view(reinterpret_cast<const char*>(data + 3), text_size));
  Screen screen(kRows25);
  Painter area(screen, ScreenRect{3, 5, 12, 40});
  for (std::size_t i = 3 + text_size; i < size; ++i) {
    const std::uint8_t b = data[i];
    const Key key = b < sizeof kKeys / sizeof kKeys[0] ? kKeys[b] : CharKey(b);
    const std::size_t size_before = ed.Size();
    const int lines_before = ed.LineCount();
    ed.HandleKey(key);
    Check(ed, options.buffer_size, options.max_lines, size_before, lines_before);
    if (i % 8 == 0) ed.Draw(area, MemoColours{});
  }
  return 0;
}
