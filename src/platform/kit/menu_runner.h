#pragma once
// Shows a menu (menu.h) on the kit's screen and lets the user choose from it.
//
// A MenuRunner draws its menu as windows on the kit's window stack: the top menu first,
// then one window per open pull-down. After a choice the windows stay up, pull-downs
// included, so the next Run continues where the user left off (the desktop runs its menu
// again and again). Before another screen runs, HideSubMenus takes the pull-downs away;
// ShowSubMenus (or the next Run) puts them back. Close (or the runner's destructor) takes
// everything away. The runner's windows must be the top of the stack whenever it draws or
// erases them: a caller opens its own windows only after HideSubMenus or Close, or erases
// them before the runner is used again.
//
// Keys: arrows move (Left/Right along a bar, and from one pull-down of a bar to the
// next), Home/End jump to the first/last entry, Enter or a hot letter chooses (an entry
// with a pull-down opens it), Alt + the hot letter of a top bar entry opens that entry
// from anywhere, Esc closes the innermost pull-down or, at the top, leaves the menu, F1
// calls the help hook with the entry's help index. Mouse: a left click chooses (or opens)
// the entry under it, a click outside the menu closes the pull-downs, the right button
// acts as Esc, the wheel moves the highlight. Disabled entries are drawn in the disabled
// colour and never become current.
//
// Colours come from the colour record's 8-byte menu set (MenuColours); the runner never
// uses colours of its own.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/menu.h"
#include "platform/kit/screen.h"

namespace poread::platform {

class Kit;
class Window;

/// The colour record's menu colour set, by role, in the record's byte order.
struct MenuColours {
  Attr frame = 0x31;         ///< byte 0: frames of boxes
  Attr title = 0x3F;         ///< byte 1: titles of boxes
  Attr item = 0x3E;          ///< byte 2: entries
  Attr selected = 0x1F;      ///< byte 3: the current entry
  Attr separator = 0x31;     ///< byte 4: divider lines
  Attr hot = 0x34;           ///< byte 5: hot letters of entries
  Attr disabled = 0x31;      ///< byte 6: disabled entries
  Attr selected_hot = 0x1F;  ///< byte 7: hot letter of the current entry; also the
                             ///< attribute of dialog buttons

  static constexpr std::size_t kSize = 8;
  /// The set as stored in the colour record.
  static MenuColours FromBytes(std::span<const std::uint8_t, kSize> bytes);
};

/// How a run ended.
enum class MenuOutcome : std::uint8_t {
  kChosen,   ///< an entry was chosen: `key` and `item` tell which
  kEscape,   ///< Esc (or the right button) at the top menu
  kExitKey,  ///< one of the caller's exit keys was pressed: `exit_key`
};

struct MenuResult {
  MenuOutcome outcome = MenuOutcome::kEscape;
  std::uint32_t key = 0;           ///< command key of the chosen entry
  const MenuItem* item = nullptr;  ///< the chosen entry (valid while the menu lives)
  Key exit_key = kKeyNone;         ///< the exit key pressed
};

/// What a caller may hook into a run.
struct MenuRunOptions {
  /// Keys that end the run at once and come back as kExitKey (the menu stays as it is).
  std::vector<Key> exit_keys;
  /// Called with the entry that has become current: when the run starts and every time
  /// the highlight moves or a pull-down opens or closes (the talking cursor for menus).
  std::function<void(const MenuItem&)> on_highlight;
  /// Called on F1 with the current entry's help index.
  std::function<void(std::uint16_t help)> on_help;
  /// Leave the hardware cursor visible on the current entry (for screen readers);
  /// otherwise it is hidden while the menu runs.
  bool show_cursor = false;
};

class MenuRunner {
 public:
  /// The runner keeps references to `kit` and `menu`; both must outlive it. Nothing is
  /// drawn until Run or ShowSubMenus.
  MenuRunner(Kit& kit, Menu& menu, const MenuColours& colours);
  ~MenuRunner();
  MenuRunner(const MenuRunner&) = delete;
  MenuRunner& operator=(const MenuRunner&) = delete;

  /// Shows the menu as the model says (current entries, open pull-downs, enabled states)
  /// and runs it until a choice, Esc at the top, or an exit key.
  MenuResult Run(const MenuRunOptions& options = {});

  /// Takes the open pull-downs off the screen; the top menu stays. The model still
  /// remembers them as open.
  void HideSubMenus();
  /// Draws the menu again as the model says, pull-downs included (after HideSubMenus, or
  /// after the model was changed by key).
  void ShowSubMenus();
  /// Takes the whole menu off the screen.
  void Close();
  /// True while any of the menu's windows are up.
  bool Shown() const { return !levels_.empty(); }

  void SetColours(const MenuColours& colours) { colours_ = colours; }

 private:
  struct Level {
    Menu* menu = nullptr;
    Window* window = nullptr;
    ScreenRect outer;
    std::vector<ScreenRect> cells;  ///< screen cells of each entry (empty for none)
  };

  void OpenLevel(Menu& menu, const Level* parent);
  void CloseLevelsAbove(std::size_t depth);
  void Sync();
  void DrawLevel(const Level& level);
  void DrawItem(const Level& level, std::size_t index);
  void PlaceCursor();
  void Highlight(const MenuRunOptions& options);
  bool Move(Level& level, int step);
  bool Jump(Level& level, bool to_last);
  std::size_t BarDepth() const;
  void OpenCurrent(const MenuRunOptions& options);
  void StepBar(int step, const MenuRunOptions& options);
  bool ChooseOrOpen(std::size_t depth, std::size_t index, const MenuRunOptions& options,
                    MenuResult& result);

  Kit& kit_;
  Menu& menu_;
  MenuColours colours_;
  std::vector<Level> levels_;
};

/// Runs `menu` once as a pop-up and takes it off the screen again; for the small
/// one-question menus (reply actions, kill and tag marks, packet options).
MenuResult PopUpMenu(Kit& kit, Menu& menu, const MenuColours& colours,
                     const MenuRunOptions& options = {});

}  // namespace poread::platform
