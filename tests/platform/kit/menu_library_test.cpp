/*
 * Checks the text format that describes menus and the menu tree built from it. The shipped library
 * is read from the source tree and tested for complete command keys and usable hot letters, while
 * short texts in the tests cover each directive and each fault with the line it is reported on.
 * The last test builds a tree in code and changes it by command key. A key of 0 marks an entry
 * that opens a pull-down, so searches by key pass over it.
 */
#include "platform/kit/menu_library.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/test_support.h"

namespace poread::platform {
namespace {

// POREAD_SOURCE_DIR has to be defined by the build. The test reads the library in the source tree,
// so an edit to that file is checked directly.
const std::filesystem::path kShippedLibrary =
    std::filesystem::path(POREAD_SOURCE_DIR) / "data" / "CPMENU.LIB";

// Every command key of a menu tree with how often it occurs (pull-down parents left out).
void CollectKeys(const Menu& menu, std::map<std::uint32_t, int>& keys) {
  for (const MenuItem& item : menu.items) {
    if (item.separator) continue;
    if (item.sub) {
      CollectKeys(*item.sub, keys);
    } else {
      // A key seen for the first time starts at 0, so an entry above 1 in the map means a
      // duplicate.
      ++keys[item.key];
    }
  }
}

// Hot letters must be unique within each single menu, and every entry must have one.
void ExpectUniqueHotLetters(const Menu& menu, const std::string& where) {
  // A fresh set for every call: a pull-down may reuse a letter of its parent, because uniqueness
  // counts within one menu.
  std::set<char> seen;
  for (const MenuItem& item : menu.items) {
    if (item.separator) continue;
    char hot = item.HotLetter();
    EXPECT_NE(hot, 0) << where << ": \"" << item.text << "\" has no hot letter";
    // The insert fails for a letter already in the set. HotLetter returns capitals, so "~a" and
    // "~A" count as the same letter.
    EXPECT_TRUE(seen.insert(hot).second) << where << ": hot letter " << hot << " twice";
    if (item.sub) ExpectUniqueHotLetters(*item.sub, where + " > " + item.text);
  }
}

// The desktop menu against the desktop's command table:
// tests/session/app/desktop_commands_test.cpp.

TEST(MenuLibrary, ShippedMenusAreCompleteWithUniqueHotLetters) {
  MenuLibraryResult lib = ReadMenuLibrary(kShippedLibrary);
  ASSERT_TRUE(lib.ok) << lib.error.Text();
  // Each menu name with its highest command key. The keys must run from 1 to that number without
  // gaps; 0 means that the keys of this menu are not checked here.
  const std::map<std::string_view, std::uint32_t> named = {{kDesktopMenuName, 0},
                                                           {kReplyActionMenuName, 9},
                                                           {kKillMenuName, 3},
                                                           {kTagMenuName, 3},
                                                           {kPacketOptionsMenuName, 14}};
  for (const auto& [name, last_key] : named) {
    const Menu* menu = lib.library.Find(name);
    ASSERT_NE(menu, nullptr) << name;
    ExpectUniqueHotLetters(*menu, std::string(name));
    if (last_key == 0) continue;
    std::map<std::uint32_t, int> keys;
    CollectKeys(*menu, keys);
    // This has to come before the loop: keys[k] adds an entry for a missing key and would change
    // the size.
    EXPECT_EQ(keys.size(), last_key) << name;
    for (std::uint32_t k = 1; k <= last_key; ++k) EXPECT_EQ(keys[k], 1) << name << " key " << k;
  }
  // A menu added to the library fails here until it is also listed in the table above.
  EXPECT_EQ(lib.library.menus.size(), named.size());
}

TEST(MenuLibrary, ReadsEveryDirective) {
  // The text mixes CR LF with plain LF, upper and lower case directives, indents, comments and
  // empty lines, and its last END has no line break. All of that must be accepted.
  const char* text =
      "TPROMENULIB2\r\n"
      "; a comment\r\n"
      "\r\n"
      "menu Main bar 2 3\n"
      "  ITEM ~File | 0 | 7\n"
      "    SubMenu box\n"
      "      TITLE Files here\n"
      "      ITEM ~Open | 0x10 | 11\n"
      "      SEPARATOR\n"
      "      ITEM Run ~~it | 4294967295 | 65535 | *DOS ls | wc -l\n"
      "    END\n"
      "  ITEM E~xit | 99 | 0\n"
      "END\n"
      "MENU other BOX\n"
      "  ITEM plain | 1 | 0\n"
      "END";
  MenuLibraryResult lib = ParseMenuLibrary(text, "T.LIB");
  ASSERT_TRUE(lib.ok) << lib.error.Text();
  ASSERT_EQ(lib.library.menus.size(), 2u);
  // The library says "Main"; names are found regardless of case.
  const Menu* main = lib.library.Find("MAIN");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->orientation, MenuOrientation::kBar);
  EXPECT_EQ(main->row, 2);
  EXPECT_EQ(main->col, 3);
  ASSERT_EQ(main->items.size(), 2u);
  EXPECT_EQ(main->items[1].text, "Exit");
  // The letter after the tilde is returned as a capital, and the tilde itself is taken out of the
  // text.
  EXPECT_EQ(main->items[1].HotLetter(), 'X');
  const Menu& sub = *main->items[0].sub;
  EXPECT_EQ(sub.orientation, MenuOrientation::kBox);
  // No position was given for this box, which leaves the row at 0.
  EXPECT_EQ(sub.row, 0);
  EXPECT_EQ(sub.title, "Files here");
  ASSERT_EQ(sub.items.size(), 3u);
  EXPECT_EQ(sub.items[0].key, 0x10u);
  EXPECT_EQ(sub.items[0].help, 11);
  EXPECT_TRUE(sub.items[1].separator);
  // A doubled tilde stands for one literal tilde and marks no hot letter.
  EXPECT_EQ(sub.items[2].text, "Run ~it");
  EXPECT_EQ(sub.items[2].HotLetter(), 0);
  // 4294967295 is the largest 32-bit value and still valid; one more is refused in the next test.
  EXPECT_EQ(sub.items[2].key, 0xFFFFFFFFu);
  // The fourth field runs to the end of the line, so a "|" inside the command does not split it.
  EXPECT_EQ(sub.items[2].command, "*DOS ls | wc -l");
  const Menu* other = lib.library.Find("other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->items[0].HotLetter(), 0);
}

TEST(MenuLibrary, BrokenInputGivesTheLineOfTheFirstFault) {
  // `line` counts from 1, and `words` is a part of the expected message, so the rest of the
  // wording may change freely.
  struct Case {
    const char* text;
    int line;
    const char* words;
  };
  const std::string ok_item = "ITEM a | 1 | 0\n";
  // The line given is where the mistake stands, not where it is noticed. A missing END is reported
  // at its MENU line, and an ITEM with key 0 and no pull-down at the ITEM itself, although only
  // the text after it shows that no SUBMENU follows. A pull-down without entries is reported at
  // its END.
  const Case cases[] = {
      {"", 1, "signature"},
      {"TPROMENULIB1\nMENU a BOX\nEND\n", 1, "signature"},
      {"TPROMENULIB2\nITEM a | 1 | 2\n", 2, "outside a MENU"},
      {"TPROMENULIB2\nMENU a BOX\nFROB x\nEND\n", 3, "unknown directive"},
      {"TPROMENULIB2\nMENU a SIDEWAYS\n", 2, "BAR or BOX"},
      {"TPROMENULIB2\nMENU a BOX 99 1\n", 2, "position"},
      {"TPROMENULIB2\nMENU a BOX 1\n", 2, "position"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | x1 | 0\nEND\n", 3, "command key"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 4294967296 | 0\nEND\n", 3, "command key"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 1 | 70000\nEND\n", 3, "help index"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 1\nEND\n", 3, "needs a label"},
      {"TPROMENULIB2\nMENU a BOX\nITEM ~ | 1 | 0\nEND\n", 3, "no label"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 0 | 0\nITEM b | 1 | 0\nEND\n", 3, "other than 0"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 0 | 0\n", 3, "other than 0"},
      {"TPROMENULIB2\nMENU a BOX\nSUBMENU BOX\n", 3, "must follow the ITEM"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 0 | 0\nSUBMENU BOX\nEND\nEND\n", 5, "no entries"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 1 | 0\n", 2, "no END"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 1 | 0\nEND\nEND\n", 5, "outside a MENU"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 1 | 0\nEND\nMENU A BOX\n", 5, "defined twice"},
      {"TPROMENULIB2\nMENU a BOX\nITEM a | 1 | 0\nMENU b BOX\n", 4, "inside another"},
      {"TPROMENULIB2\nMENU a BAR\nITEM aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa | 1 | 0\n"
       "ITEM bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb | 2 | 0\nEND\n",
       4, "wider than the screen"},
      {"TPROMENULIB2\nMENU a BOX\n"
       "ITEM a|0|0\nSUBMENU BOX\nITEM a|0|0\nSUBMENU BOX\nITEM a|0|0\nSUBMENU BOX\n"
       "ITEM a|0|0\nSUBMENU BOX\n",
       10, "nested too deeply"},
  };
  for (const Case& c : cases) {
    MenuLibraryResult lib = ParseMenuLibrary(c.text, "X.LIB");
    EXPECT_FALSE(lib.ok) << c.text;
    EXPECT_EQ(lib.error.line, c.line) << c.text << "\n" << lib.error.Text();
    EXPECT_NE(lib.error.message.find(c.words), std::string::npos) << lib.error.Text();
    // A failed parse hands out no menus, not even those read before the fault.
    EXPECT_TRUE(lib.library.menus.empty());
  }
  std::string box = "TPROMENULIB2\nMENU a BOX\n";
  for (int i = 0; i < 22; ++i) box += ok_item;
  MenuLibraryResult too_tall = ParseMenuLibrary(box, "X.LIB");
  EXPECT_FALSE(too_tall.ok);
  EXPECT_EQ(too_tall.error.Text(), "X.LIB line 24: too many entries for one box");
}

TEST(MenuLibrary, MissingFileOrMenuIsAnErrorTheCallerCanShow) {
  test::ScratchDir dir;
  MenuLoadResult none = LoadMenu(dir / "NOPE.LIB", "100");
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error.line, 0);
  EXPECT_NE(none.error.Text().find("NOPE.LIB: cannot be opened"), std::string::npos);

  test::WriteText(dir / "MY.LIB", "TPROMENULIB2\nMENU 200 BOX\nITEM a | 1 | 0\nEND\n");
  MenuLoadResult missing = LoadMenu(dir / "MY.LIB", "100");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error.Text(),
            (dir / "MY.LIB").string() + ": menu \"100\" is not in the library");
  EXPECT_TRUE(LoadMenu(dir / "MY.LIB", "200").ok);
}

TEST(Menu, StateChangesByKeyReachIntoPullDowns) {
  Menu bar;
  bar.orientation = MenuOrientation::kBar;
  // The tests below use `file` after more entries were added to `bar`, so a pull-down must stay at
  // its address while its parent grows.
  Menu& file = Menu::AddSub(bar.Add("~File", 0));
  file.Add("~Open", 10, 1);
  file.AddSeparator();
  Menu& more = Menu::AddSub(file.Add("~More", 0));
  more.Add("~Deep", 30, 3);
  bar.Add("~Quit", 20);

  // The result is the number of entries changed, and the search goes down through all levels:
  // File, More, Deep.
  EXPECT_EQ(bar.Disable(30), 1);
  EXPECT_FALSE(bar.Find(30)->enabled);
  EXPECT_EQ(bar.Enable(30), 1);
  // File and More both carry key 0; without this rule the call would hit them.
  EXPECT_EQ(bar.Enable(0), 0) << "key 0 stands for no key";
  EXPECT_EQ(bar.Disable(77), 0);

  ASSERT_TRUE(bar.MakeCurrent(30));
  EXPECT_EQ(bar.current, 0u);
  EXPECT_TRUE(bar.sub_open);
  // The separator takes an index of its own: Open is 0, the divider 1 and More 2.
  EXPECT_EQ(file.current, 2u);
  EXPECT_TRUE(file.sub_open);
  // The current key is read at the end of the open path, here Deep, not from the bar's own entry.
  EXPECT_EQ(bar.CurrentKey(), 30u);

  bar.Disable(20);
  EXPECT_FALSE(bar.MakeCurrent(20)) << "a disabled entry cannot be made current";
  EXPECT_EQ(bar.CurrentKey(), 30u) << "and the failed call changed nothing";
  bar.Enable(20);
  ASSERT_TRUE(bar.MakeCurrent(20));
  EXPECT_EQ(bar.current, 1u);
  EXPECT_FALSE(bar.sub_open);
  EXPECT_FALSE(file.sub_open) << "pull-downs off the path close";
  EXPECT_FALSE(bar.MakeCurrent(99));
  EXPECT_EQ(bar.CurrentKey(), 20u);

  EXPECT_EQ(bar.SetText(10, "O~pen a file"), 1);
  // The new text goes through the same tilde handling as Add, so the hot letter moves from O to P.
  EXPECT_EQ(bar.Find(10)->text, "Open a file");
  EXPECT_EQ(bar.Find(10)->HotLetter(), 'P');

  Menu copy = bar;  // deep: changing the copy leaves the original alone
  copy.Disable(10);
  EXPECT_TRUE(bar.Find(10)->enabled);
  EXPECT_FALSE(copy.Find(10)->enabled);
}

}  // namespace
}  // namespace poread::platform
