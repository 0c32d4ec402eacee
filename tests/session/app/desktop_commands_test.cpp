// The desktop's command table against the shipped menu library, the menu states its rows
// give, and how codes without a command of their own are answered.

#include "session/app/desktop_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/headless.h"
#include "platform/kit/menu_library.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

// Points at the library in the source tree through a path fixed at build time, so the tests check
// the real menu and need that tree when they run.
const std::filesystem::path kShippedLibrary =
    std::filesystem::path(POREAD_SOURCE_DIR) / "data" / "CPMENU.LIB";

// Every command key of a menu tree with how often it occurs (pull-down parents left out).
void CollectKeys(const platform::Menu& menu, std::map<std::uint32_t, int>& keys) {
  for (const platform::MenuItem& item : menu.items) {
    if (item.separator) continue;
    // A parent only opens its pull-down, so its own key is not counted, just those below it.
    if (item.sub) {
      CollectKeys(*item.sub, keys);
    } else {
      // A key seen for the first time starts at 0 in the map, so the counts add up across the
      // whole recursion as long as the caller passes in an empty map.
      ++keys[item.key];
    }
  }
}

platform::Menu ShippedDesktop() {
  platform::MenuLoadResult loaded = platform::LoadMenu(kShippedLibrary, platform::kDesktopMenuName);
  // EXPECT and not ASSERT, because ASSERT macros cannot be used in a function that returns a
  // value. After a failed load the caller gets whatever menu the result holds.
  EXPECT_TRUE(loaded.ok) << loaded.error.Text();
  // A member of a local object is not moved implicitly on return, so the move is spelled out.
  return std::move(loaded.menu);
}

// Checks both directions: every row of the command table appears exactly once in the menu, and
// every other menu key is a user command with its text. Adding a command therefore means changing
// the table and the library together.
TEST(DesktopCommands, ShippedDesktopHoldsEveryDesktopCommandOnce) {
  const platform::Menu menu = ShippedDesktop();
  std::set<std::uint32_t> desktop;
  for (const DesktopCommand& command : DesktopCommands()) {
    // insert reports false for a code already present, which exposes two rows with one code.
    EXPECT_TRUE(desktop.insert(command.code).second) << "two rows for code " << command.code;
    EXPECT_NE(command.run, nullptr) << command.code;
  }
  std::map<std::uint32_t, int> keys;
  CollectKeys(menu, keys);
  for (std::uint32_t code : desktop) {
    // A code missing from the menu is inserted here with count 0 and fails as 0 against 1. Such
    // entries do not disturb the next loop, which skips all desktop codes.
    EXPECT_EQ(keys[code], 1) << "desktop command " << code;
    const platform::MenuItem* item = menu.Find(code);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->help, code) << "help index of command " << code;
  }
  for (const auto& [key, count] : keys) {
    if (desktop.count(key)) continue;
    // Anything else must be a user command carrying its pad command.
    EXPECT_TRUE(key >= kFirstUserCommand && key <= kLastUserCommand) << "unexpected key " << key;
    EXPECT_EQ(count, 1) << key;
    EXPECT_FALSE(menu.Find(key)->command.empty()) << key;
  }
  EXPECT_EQ(menu.orientation, platform::MenuOrientation::kBar);
}

TEST(DesktopCommands, MenuEntriesFollowTheOpenPacket) {
  struct Case {
    bool packet_open;
    bool message_base_missing;
    std::uint32_t code;
    bool enabled;
  };
  // The cases fall into three groups. Codes 27 and 130 stay enabled without a packet; 5, 13, 14
  // and 19 need an open packet only; 3, 41 and 145 also need the message base, so an open packet
  // with message_base_missing still leaves them disabled.
  const Case cases[] = {
      {false, true, 3, false},
      {false, true, 145, false},
      {false, true, 5, false},
      {false, true, 17, false},
      {false, true, 27, true},
      {false, true, 130, true},
      {true, true, 3, false},
      {true, true, 12, false},
      {true, true, 5, true},
      {true, true, 19, true},
      {true, false, 3, true},
      {true, false, 4, true},
      {true, false, 145, true},
      {true, false, 6, true},
      {true, false, 134, true},
      // Bulletins, new files and the marks of every message are the packet's.
      {false, true, 13, false},
      {false, true, 14, false},
      {false, true, 41, false},
      {false, true, 42, false},
      {true, true, 13, true},
      {true, true, 14, true},
      {true, true, 41, false},
      {true, false, 41, true},
      {true, false, 42, true},
  };
  for (const Case& c : cases) {
    // Loaded afresh for each case because SetDesktopMenuStates changes the items in place, and
    // states from one case must not carry over to the next.
    platform::Menu menu = ShippedDesktop();
    Session s;
    s.packet_open = c.packet_open;
    s.message_base_missing = c.message_base_missing;
    SetDesktopMenuStates(menu, s);
    const platform::MenuItem* item = menu.Find(c.code);
    ASSERT_NE(item, nullptr) << c.code;
    EXPECT_EQ(item->enabled, c.enabled)
        << "code " << c.code << " open " << c.packet_open << " missing " << c.message_base_missing;
  }
}

TEST(DesktopCommands, DoorSettingsOnlyWhereTheDoorTakesThem) {
  struct Case {
    bool packet_open;
    bool door_takes_settings;
    bool enabled;
  };
  const Case cases[] = {
      {false, false, false},
      {false, true, false},
      {true, false, false},
      {true, true, true},
  };
  for (const Case& c : cases) {
    platform::Menu menu = ShippedDesktop();
    Session s;
    s.packet_open = c.packet_open;
    s.message_base_missing = true;  // the settings do not need the messages
    s.packet.description.OfflineConfigAllowed = c.door_takes_settings;
    SetDesktopMenuStates(menu, s);
    // Codes 21 to 25 are the door settings. They are enabled together, and only when a packet is
    // open and its description allows the settings.
    for (std::uint32_t code = 21; code <= 25; ++code) {
      ASSERT_NE(menu.Find(code), nullptr) << code;
      EXPECT_EQ(menu.Find(code)->enabled, c.enabled)
          << "code " << code << " open " << c.packet_open << " door " << c.door_takes_settings;
    }
  }
}

// Replaces the real screen and notes its calls in order, so a test can check both which ones a
// command made and their sequence.
class RecordingDesktop : public DesktopScreen {
 public:
  void CloseMenu() override { calls.push_back("close"); }
  void Redraw() override { calls.push_back("redraw"); }
  void OtherPacket() override { calls.push_back("other"); }
  std::vector<std::string> calls;
};

// A headless screen of `rows` rows that keeps every frame's rows to search afterwards.
struct WatchedScreen {
  explicit WatchedScreen(int rows) : hk(rows) {
    // Collects rows on each poll because a notice is closed again before the command returns, and
    // the final screen would no longer show it. The callback holds `this`, so the object must stay
    // where it was built: do not copy or move it. Rows count from 1.
    hk.backend().OnPoll([this](platform::HeadlessBackend& b) {
      for (int r = 1; r <= b.FrameRows(); ++r) seen.push_back(b.RowText(r));
    });
  }
  bool Shown(std::string_view text) const {
    return std::any_of(seen.begin(), seen.end(), [text](const std::string& row) {
      return row.find(text) != std::string::npos;
    });
  }
  platform::HeadlessKit hk;
  std::vector<std::string> seen;
};

TEST(DesktopCommands, CodesWithoutTheirFeatureSaySoAndUserCommandsNeedTheirText) {
  platform::HeadlessKit hk(25);
  std::vector<std::string> rows;
  hk.backend().OnPoll([&rows](platform::HeadlessBackend& b) {
    for (int r = 1; r <= b.FrameRows(); ++r) rows.push_back(b.RowText(r));
  });
  Session s;
  RecordingDesktop desktop;
  auto shown = [&rows](const std::string& text) {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  };

  platform::MenuItem unknown;
  unknown.text = "Something new";
  // The context keeps the address of the menu item, so the item has to outlive it and later
  // changes to the item are seen through it.
  DesktopCommandContext context{s, hk.kit(), desktop, &unknown};
  // The key must be queued before the command runs: the notice waits for one, and nobody is there
  // to press it.
  hk.backend().PushKeys({platform::kKeyEnter});
  // Code 99 has no row in the table. The notice then quotes the item's text, or speaks of "this
  // menu entry" when there is no item.
  RunDesktopCommand(99, context);
  EXPECT_TRUE(shown("\"Something new\" has no command in this reader."));

  context.item = nullptr;
  hk.backend().PushKeys({platform::kKeyEnter});
  RunDesktopCommand(99, context);
  EXPECT_TRUE(shown("This menu entry has no command in this reader."));

  // A user entry without its command text beeps; with it, its pad command runs (here
  // one the pad commands do not know, which is shown).
  platform::MenuItem own;
  own.text = "Mine";
  own.key = 200;
  context.item = &own;
  const int bells = hk.backend().Bells();
  // Taken before the call so that the check below can tell whether the command tried to read a key
  // that was not there.
  const int reads = hk.backend().ExhaustedReads();
  RunDesktopCommand(200, context);
  hk.kit().Refresh();  // the bell sounds with the next frame
  EXPECT_EQ(hk.backend().Bells(), bells + 1);
  EXPECT_EQ(hk.backend().ExhaustedReads(), reads);  // no notice waited for a key
  own.command = "dir  /w";
  hk.backend().PushKeys({platform::kKeyEnter});
  RunDesktopCommand(200, context);
  // The pad command is shown tidied: "dir  /w" comes out with its verb in capitals and the two
  // spaces reduced to one.
  EXPECT_TRUE(shown("DIR /w"));

  RunDesktopCommand(134, context);
  // The comparison is with the whole list, so it also shows that none of the earlier commands
  // touched the desktop.
  EXPECT_EQ(desktop.calls, std::vector<std::string>{"other"});
}

TEST(DesktopCommands, AboutShowsEveryLineWhole) {
  WatchedScreen screen(25);
  platform::HeadlessKit& hk = screen.hk;
  Session s;
  RecordingDesktop desktop;
  DesktopCommandContext context{s, hk.kit(), desktop, nullptr};
  hk.backend().PushKey(platform::kKeyEnter);
  RunDesktopCommand(136, context);
  // Each line must be found inside a single screen row, so a line that was wrapped or cut off
  // would fail.
  for (const std::string line : {"Caldin Pondra Off-Line Mail Reader V4.01P",
                                 "Reads QWK and OPP mail packets and builds the reply",
                                 "packets you upload on your next call."}) {
    EXPECT_TRUE(screen.Shown(line)) << line;
  }
}

TEST(DesktopCommands, CommandsThatCannotActSaySo) {
  test::ScratchDir work;
  WatchedScreen screen(25);  // a terminal of 25 rows: it cannot go taller
  platform::HeadlessKit& hk = screen.hk;
  auto shown = [&screen](std::string_view text) { return screen.Shown(text); };
  Session s;
  RecordingDesktop desktop;
  DesktopCommandContext context{s, hk.kit(), desktop, nullptr};

  hk.backend().PushKey(platform::kKeyEnter);
  RunDesktopCommand(126, context);  // 43/50 lines
  EXPECT_TRUE(shown(kNoTallLinesNotice));
  // A refused switch must not be stored: the setting stays 0.
  EXPECT_EQ(s.config.Get(config::kFiftyLineMode), 0);
  hk.backend().PushKey(platform::kKeyEnter);
  RunDesktopCommand(125, context);  // 25 lines
  EXPECT_TRUE(shown("The screen shows 25 lines already."));
  EXPECT_TRUE(desktop.calls.empty());

  // A packet whose control file names screens it does not carry.
  s.packet_open = true;
  s.message_base_missing = false;
  // The scratch folder is empty, so neither of the two screens named below can be found. The path
  // is given with a trailing slash.
  s.work_dir = work.path().string() + "/";
  s.packet.description.AutoBulletins = {"WELCOME", "NEWS"};
  hk.backend().PushKey(platform::kKeyEnter);
  RunDesktopCommand(12, context);
  EXPECT_TRUE(shown(kNoNewsScreensNotice));

  // A terminal that can go taller switches.
  platform::HeadlessKit tall(50);
  DesktopCommandContext tall_context{s, tall.kit(), desktop, nullptr};
  // No key is queued because a switch that works shows no notice. The session is the one from
  // above, so its setting goes from 0 to 1 here.
  RunDesktopCommand(126, tall_context);
  EXPECT_EQ(tall.kit().screen().Rows(), 50);
  EXPECT_EQ(s.config.Get(config::kFiftyLineMode), 1);
  // The menu is closed before the desktop is redrawn at its new height; the order is part of the
  // check.
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"close", "redraw"}));
}

}  // namespace
}  // namespace poread::session
