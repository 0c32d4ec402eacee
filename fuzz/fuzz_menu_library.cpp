// Feeds arbitrary bytes to the menu library reader (a BBS may bring its own CPMENU.LIB).
// A library that reads must keep the promised limits and every menu in it must run on
// the headless kit without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/kit/headless.h"
#include "platform/kit/menu_library.h"
#include "platform/kit/menu_runner.h"

using namespace poread::platform;

namespace {

void CheckLimits(const Menu& menu, int depth) {
  if (depth > kMaxMenuDepth || menu.items.empty()) std::abort();
  std::size_t bar_width = 0;
  for (const MenuItem& item : menu.items) {
    if (item.separator) {
      bar_width += 1;
      continue;
    }
    if (item.text.empty() || item.text.size() > kMaxMenuLabel) std::abort();
    if (item.key == 0 && !item.sub) std::abort();
    bar_width += item.text.size() + 2;
    if (item.sub) CheckLimits(*item.sub, depth + 1);
  }
  if (menu.orientation == MenuOrientation::kBox && menu.items.size() > kMaxBoxEntries) {
    std::abort();
  }
  if (menu.orientation == MenuOrientation::kBar && bar_width > kMaxBarWidth) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MenuLibraryResult lib = ParseMenuLibrary(text, "FUZZ.LIB");
  if (!lib.ok) {
    if (lib.error.message.empty() || !lib.library.menus.empty()) std::abort();
    return 0;
  }
  for (Menu& menu : lib.library.menus) {
    CheckLimits(menu, 1);
    HeadlessKit hk(kRows25);
    hk.backend().PushKeys({kKeyDown, kKeyRight, kKeyDown, kKeyEnter, kKeyLeft, kKeyUp, kKeyEnter});
    MenuRunner runner(hk.kit(), menu, MenuColours{});
    runner.Run();
    runner.HideSubMenus();
    runner.ShowSubMenus();
    runner.Close();
    if (hk.kit().windows().Depth() != 0) std::abort();
  }
  return 0;
}
