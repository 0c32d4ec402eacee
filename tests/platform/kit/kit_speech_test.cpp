// What the kit's own screens speak while speech is on, screen by screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kit/entry_screen.h"
#include "platform/kit/headless.h"
#include "platform/kit/menu.h"
#include "platform/kit/menu_runner.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/question.h"

namespace poread::platform {
namespace {

using Said = std::vector<std::string>;

// One scenario: run queues its keys and then runs the screen, since the screen's call returns only
// after reading them. said must match in full and in order, so a text spoken twice or too many
// fails as well.
struct Case {
  const char* screen;
  bool menus, lists, forms;  // the talking cursors
  std::function<void(Kit&, HeadlessBackend&)> run;
  Said said;
};

Menu TwoMenus() {
  Menu bar;
  bar.orientation = MenuOrientation::kBar;
  bar.row = 1;
  bar.col = 1;
  Menu& mail = Menu::AddSub(bar.Add("~Mail", 0, 1));
  mail.Add("~Read", 10, 0);
  mail.Add("~Quit", 11, 0);
  bar.Add("~Setup", 20, 2);
  return bar;
}

void RunMenu(Kit& kit, HeadlessBackend& keys) {
  Menu bar = TwoMenus();
  MenuRunner runner(kit, bar, MenuColours{});
  // The first Down opens the submenu on "Read" and the second moves to "Quit". Esc goes back to
  // the bar, which speaks "Mail" a second time, and the remaining Escs leave the menu.
  keys.PushKeys({kKeyDown, kKeyDown, kKeyEsc, kKeyEsc, kKeyEsc});
  runner.Run();
}

void RunList(Kit& kit, HeadlessBackend& keys) {
  // The blanks around the first entry are dropped in speech: "First entry" is expected.
  const std::vector<std::string> items = {"  First entry  ", "Second", "Third"};
  PickListSpec spec;
  spec.count = 3;
  // The list numbers its items from 1, the vector from 0. Capturing items by reference is sound
  // because the list has finished before this function returns.
  spec.item_text = [&items](std::int32_t i) { return items[static_cast<std::size_t>(i - 1)]; };
  keys.PushKeys({kKeyDown, kKeyDown, kKeyEsc});
  PickPosition position;
  RunPickList(kit, spec, PickColours{}, position);
}

void RunForm(Kit& kit, HeadlessBackend& keys) {
  std::string name = "Joe";
  // An empty field speaks its prompt alone: the expected texts go from "City  :" straight to "Keep
  // :".
  std::string city;
  std::uint8_t yes = 1;
  EntryScreen es(kit, ScreenRect{5, 5, 0, 60}, "Form", EntryColours{});
  es.AddString({1, 2, 20}, "Name  : ", name, 20);
  es.AddString({2, 2, 20}, "City  : ", city, 20);
  es.AddYesNo({3, 2, 20}, "Keep  : ", yes);
  es.AddOkCancel(5);
  // Three Enters lead from Name through City and Keep to the OK button, and Tab moves on to
  // CANCEL, so every field and button is visited once.
  keys.PushKeys({kKeyEnter, kKeyEnter, kKeyEnter, kKeyTab, kKeyEsc});
  es.Run();
}

// The cases with the talking cursor off still have a speak function installed, so it is the flag
// that silences them. Questions and notices speak with all three flags off.
const Case kCases[] = {
    {"menu, talking cursor on", true, false, false, RunMenu, {"Mail", "Read", "Quit", "Mail"}},
    {"menu, talking cursor off", false, false, false, RunMenu, {}},
    {"pick list, talking cursor on",
     false,
     true,
     false,
     RunList,
     {"First entry", "Second", "Third"}},
    {"pick list, talking cursor off", false, false, false, RunList, {}},
    // Each field's prompt, then its text; a choice field adds the choice prompt; buttons
    // say their label.
    {"entry screen, talking cursor on",
     false,
     false,
     true,
     RunForm,
     {"Name  :", "Joe", "City  :", "Keep  :", "YES", "Choose with the space bar", "OK", "CANCEL"}},
    // Only the first field and the buttons without the talking cursor.
    {"entry screen, talking cursor off",
     false,
     false,
     false,
     RunForm,
     {"Name  :", "Joe", "OK", "CANCEL"}},
    {"yes/no question",
     false,
     false,
     false,
     [](Kit& kit, HeadlessBackend& keys) {
       keys.PushKey('y');
       AskYesNo(kit, "Delete it?", false, WindowColors{});
     },
     {"Delete it?", "Press Y or N"}},
    {"timed notice",
     false,
     false,
     false,
     [](Kit& kit, HeadlessBackend& keys) {
       keys.PushKey(kKeyEnter);
       TimedNotice(kit, "No mail in this conference");
     },
     {"No mail in this conference"}},
};

TEST(KitSpeechTest, SpokenTextsOfEachScreen) {
  for (const Case& c : kCases) {
    // A fresh kit for each case keeps unread keys and speech settings from reaching the next one.
    HeadlessKit hk(kRows25);
    Said said;
    KitSpeech speech;
    // The view is copied into a string, because the text behind it need not outlive the call.
    speech.speak = [&said](std::string_view text) { said.emplace_back(text); };
    speech.menus = c.menus;
    speech.lists = c.lists;
    speech.forms = c.forms;
    // These prompts are supplied by the caller, and each is spoken after the text it belongs to:
    // the question, or the value of a choice field.
    speech.yes_no_prompt = "Press Y or N";
    speech.choice_prompt = "Choose with the space bar";
    hk.kit().SetSpeech(speech);
    c.run(hk.kit(), hk.backend());
    EXPECT_EQ(said, c.said) << c.screen;
  }
}

TEST(KitSpeechTest, SilentWithoutSpeechAndTheCursorStaysOnTheBarWithIt) {
  for (const bool on : {false, true}) {
    HeadlessKit hk(kRows25);
    Said said;
    if (on) {
      KitSpeech speech;
      speech.speak = [&said](std::string_view t) { said.emplace_back(t); };
      hk.kit().SetSpeech(speech);
    }
    // Starts as a visible shape, so the silent run passes only if a key wait really reported a
    // hidden cursor. The callback keeps the shape of the last wait.
    CursorShape shape = CursorShape::kBlock;
    hk.backend().OnPoll([&shape](HeadlessBackend& b) { shape = b.Shape(); });
    RunList(hk.kit(), hk.backend());
    EXPECT_EQ(shape == CursorShape::kHidden, !on);
    EXPECT_TRUE(said.empty());  // the lists' talking cursor is off
    TimedNotice(hk.kit(), "x", 1);
    // A notice is spoken without any of the three flags, so the same setup that kept the list
    // silent gives one text here.
    EXPECT_EQ(said.size(), on ? 1u : 0u);
  }
}

TEST(KitSpeechTest, TerminalOutputWritesAtTheCursorAfterShowingTheScreen) {
  HeadlessKit hk(kRows25);
  const int before = hk.backend().Presents();
  hk.kit().WriteAtCursor("spoken");
  EXPECT_GT(hk.backend().Presents(), before);
  // Text written at the cursor is logged by the backend apart from the frames, so it is checked
  // here and not through RowText.
  EXPECT_EQ(hk.backend().WrittenAtCursor(), Said{"spoken"});
}

}  // namespace
}  // namespace poread::platform
