#include "platform/kit/menu_runner.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"
#include "platform/kit/menu_library.h"

namespace poread::platform {
namespace {

constexpr std::uint32_t kOpen = 10, kSave = 11, kDeep = 30, kCut = 20, kPaste = 21, kQuit = 99;

// A bar on row 1:  File (Open, Save, ----, More > Deep), Edit (Cut, Paste), Quit.
Menu SampleBar() {
  Menu bar;
  bar.orientation = MenuOrientation::kBar;
  bar.row = 1;
  bar.col = 1;
  Menu& file = Menu::AddSub(bar.Add("~File", 0, 1));
  file.Add("~Open", kOpen, 110);
  file.Add("~Save", kSave, 111);
  file.AddSeparator();
  Menu& more = Menu::AddSub(file.Add("~More", 0, 112));
  more.Add("~Deep", kDeep, 130);
  Menu& edit = Menu::AddSub(bar.Add("~Edit", 0, 2));
  edit.Add("~Cut", kCut, 120);
  edit.Add("~Paste", kPaste, 121);
  bar.Add("~Quit", kQuit, 3);
  return bar;
}

class MenuRunnerTest : public ::testing::Test {
 protected:
  MenuRunnerTest() {
    // A patterned background shows exactly what the menus cover and give back.
    kit().screen().Fill(kit().screen().Bounds(), '.', kAttrNormal);
  }

  Kit& kit() { return hk_.kit(); }
  HeadlessBackend& keys() { return hk_.backend(); }

  // The screen position of the first occurrence of `text` in the shown frame.
  ScreenPos Find(std::string_view text) {
    for (int row = 1; row <= keys().FrameRows(); ++row) {
      std::size_t col = keys().RowText(row).find(text);
      if (col != std::string::npos) return ScreenPos{row, static_cast<int>(col) + 1};
    }
    ADD_FAILURE() << "\"" << text << "\" is not on the screen";
    return ScreenPos{};
  }
  bool Shows(std::string_view text) {
    for (int row = 1; row <= keys().FrameRows(); ++row) {
      if (keys().RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  Attr AttrAt(ScreenPos pos) { return keys().At(pos.row, pos.col).attr; }

  HeadlessKit hk_{kRows25};
  MenuColours colours_;
};

TEST_F(MenuRunnerTest, PullDownsOpenMoveChooseAndCloseWithEsc) {
  Menu bar = SampleBar();
  MenuRunner runner(kit(), bar, colours_);

  // Down opens File; Down moves to Save; Enter chooses it.
  keys().PushKeys({kKeyDown, kKeyDown, kKeyEnter});
  MenuResult r = runner.Run();
  ASSERT_EQ(r.outcome, MenuOutcome::kChosen);
  EXPECT_EQ(r.key, kSave);
  ASSERT_NE(r.item, nullptr);
  EXPECT_EQ(r.item->text, "Save");
  // The pull-down stays up with Save highlighted and its hot letter marked.
  ScreenPos save = Find("Save");
  EXPECT_EQ(AttrAt(save), colours_.selected_hot);
  EXPECT_EQ(AttrAt(ScreenPos{save.row, save.col + 1}), colours_.selected);
  EXPECT_EQ(AttrAt(Find("Open")), colours_.hot);
  EXPECT_EQ(AttrAt(ScreenPos{Find("Open").row, Find("Open").col + 1}), colours_.item);
  EXPECT_EQ(keys().At(Find("More").row, Find("More").col + 6).ch, 0x10) << "pull-down mark";

  // The next run goes on from there: Esc closes File, Right moves to Edit, Down opens
  // it, End goes to Paste.
  keys().PushKeys({kKeyEsc, kKeyRight, kKeyDown, kKeyEnd, kKeyEnter});
  r = runner.Run();
  EXPECT_EQ(r.key, kPaste);
  EXPECT_FALSE(Shows("Save"));
  EXPECT_TRUE(Shows("Paste"));

  // Left from a pull-down of the bar opens the neighbouring pull-down, on the entry it
  // had last.
  keys().PushKeys({kKeyLeft, kKeyEnter});
  EXPECT_EQ(runner.Run().key, kSave);

  // Up twice wraps past Open to More; into the nested pull-down and back out with Esc,
  // then Esc closes File and Esc at the bar leaves the menu.
  keys().PushKeys({kKeyUp, kKeyUp, kKeyEnter, kKeyEsc, kKeyEsc, kKeyEsc});
  r = runner.Run();
  EXPECT_EQ(r.outcome, MenuOutcome::kEscape);
  EXPECT_FALSE(Shows("Open"));
  EXPECT_TRUE(Shows("File"));

  runner.Close();
  kit().Refresh();
  EXPECT_EQ(keys().RowText(1), std::string(80, '.')) << "closing gives back the screen";
  EXPECT_EQ(kit().windows().Depth(), 0);
}

TEST_F(MenuRunnerTest, DisabledEntriesAreDimAndSkipped) {
  Menu bar = SampleBar();
  bar.Disable(kSave);
  bar.Disable(kCut);
  MenuRunner runner(kit(), bar, colours_);

  // Down: Open -> (Save disabled, divider) -> More; Right opens it; Enter picks Deep.
  keys().PushKeys({kKeyDown, kKeyDown, kKeyRight, kKeyEnter});
  MenuResult r = runner.Run();
  EXPECT_EQ(r.key, kDeep);
  ScreenPos save = Find("Save");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(AttrAt(ScreenPos{save.row, save.col + i}), colours_.disabled);
  }

  // A hot letter of a disabled entry does nothing; the pull-down of Edit opens on Paste.
  keys().PushKeys({kKeyEsc, 's', kKeyAltE, 'c', kKeyEnter});
  r = runner.Run();
  EXPECT_EQ(r.key, kPaste);
}

TEST_F(MenuRunnerTest, MakeCurrentOpensThePathAndHotLettersChoose) {
  Menu bar = SampleBar();
  ASSERT_TRUE(bar.MakeCurrent(kDeep));
  MenuRunner runner(kit(), bar, colours_);
  keys().PushKey(kKeyEnter);
  EXPECT_EQ(runner.Run().key, kDeep) << "the run opens File and More down to Deep";

  bar.MakeCurrent(kQuit);
  keys().PushKey(kKeyEnter);
  EXPECT_EQ(runner.Run().key, kQuit);
  EXPECT_FALSE(Shows("Open")) << "pull-downs off the new path are closed";

  keys().PushKeys({'e', 'P'});
  EXPECT_EQ(runner.Run().key, kPaste);
}

TEST_F(MenuRunnerTest, HiddenPullDownsComeBack) {
  Menu bar = SampleBar();
  MenuRunner runner(kit(), bar, colours_);
  keys().PushKeys({kKeyAltE, kKeyEnter});
  ASSERT_EQ(runner.Run().key, kCut);
  const std::string with_pull_down = keys().RowText(3);
  ASSERT_NE(with_pull_down.find("Cut"), std::string::npos);

  runner.HideSubMenus();
  kit().Refresh();
  EXPECT_EQ(keys().RowText(3), std::string(80, '.'));
  EXPECT_TRUE(Shows("Edit")) << "the bar stays";
  EXPECT_EQ(kit().windows().Depth(), 1);

  runner.ShowSubMenus();
  kit().Refresh();
  EXPECT_EQ(keys().RowText(3), with_pull_down);
}

TEST_F(MenuRunnerTest, MouseClicksOpenAndChoose) {
  Menu bar = SampleBar();
  MenuRunner runner(kit(), bar, colours_);
  kit().Refresh();
  keys().PushClick(ScreenPos{1, 9});  // on " Edit "
  bool clicked = false;
  keys().OnPoll([&](HeadlessBackend& b) {
    if (!clicked && b.Pending() == 0 && Shows("Paste")) {
      clicked = true;
      b.PushClick(Find("Paste"));
    }
  });
  MenuResult r = runner.Run();
  EXPECT_EQ(r.key, kPaste);

  // A click outside every menu closes the pull-downs; the right button leaves.
  keys().PushClick(ScreenPos{20, 40});
  keys().PushClick(ScreenPos{20, 40}, kKeyMouseRight);
  r = runner.Run();
  EXPECT_EQ(r.outcome, MenuOutcome::kEscape);
  EXPECT_FALSE(Shows("Paste"));
}

TEST_F(MenuRunnerTest, HooksSeeTheHighlightHelpAndExitKeys) {
  Menu bar = SampleBar();
  MenuRunner runner(kit(), bar, colours_);
  std::vector<std::string> spoken;
  std::vector<std::uint16_t> help;
  MenuRunOptions options;
  options.on_highlight = [&](const MenuItem& item) { spoken.push_back(item.text); };
  options.on_help = [&](std::uint16_t index) { help.push_back(index); };
  options.exit_keys = {kKeyF10};
  keys().PushKeys({kKeyRight, kKeyDown, kKeyDown, kKeyF1, kKeyF10});
  MenuResult r = runner.Run(options);
  EXPECT_EQ(r.outcome, MenuOutcome::kExitKey);
  EXPECT_EQ(r.exit_key, kKeyF10);
  EXPECT_EQ(spoken, (std::vector<std::string>{"File", "Edit", "Cut", "Paste"}));
  EXPECT_EQ(help, (std::vector<std::uint16_t>{121}));
}

TEST_F(MenuRunnerTest, LibraryPopUpIsCentredAndLeavesNoTrace) {
  MenuLoadResult loaded =
      LoadMenu(std::filesystem::path(POREAD_SOURCE_DIR) / "data" / "CPMENU.LIB", kKillMenuName);
  ASSERT_TRUE(loaded.ok) << loaded.error.Text();
  kit().Refresh();
  bool answered = false;
  keys().OnPoll([&](HeadlessBackend& b) {
    if (!answered && b.Pending() == 0 && Shows("Kill Marks")) {
      answered = true;
      ScreenPos title = Find(" Kill Marks ");
      ScreenPos first = Find("This message");
      EXPECT_EQ(first.row, 12) << "three entries centred on 25 rows";
      EXPECT_EQ(title.row, 11);
      b.PushKey('c');
    }
  });
  MenuResult r = PopUpMenu(kit(), loaded.menu, colours_);
  EXPECT_EQ(r.key, 2u);
  kit().Refresh();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(keys().RowText(row), std::string(80, '.'));
}

TEST(MenuColours, TakeTheColourRecordOrder) {
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  MenuColours c = MenuColours::FromBytes(std::span<const std::uint8_t, 8>(bytes));
  EXPECT_EQ(c.frame, 1);
  EXPECT_EQ(c.title, 2);
  EXPECT_EQ(c.item, 3);
  EXPECT_EQ(c.selected, 4);
  EXPECT_EQ(c.separator, 5);
  EXPECT_EQ(c.hot, 6);
  EXPECT_EQ(c.disabled, 7);
  EXPECT_EQ(c.selected_hot, 8);
}

}  // namespace
}  // namespace poread::platform
