/*
 * Checks the lists a user picks text from, from parsing to the value handed back to a field.
 * ParsePickList turns file text into settings and entries, PickFromList shows them or chooses by
 * itself, and ExtractEntry cuts the chosen line down. PickOrLiteral and PickForField sit on top
 * and decide what the caller gets when there is no list or no choice. The interactive tests write
 * list files to a scratch directory, queue keys before the call, and then look at the result code,
 * the chosen text and the captured first frame.
 */
#include "config/picklists/pick_list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

namespace pf = platform;

// A work directory with the program directory on the search path, a headless kit and a
// fixed random source.
class ListFixture : public ::testing::Test {
 protected:
  // Lists go to "prog" while the current directory is the empty "start", so a name without a path,
  // such as "@SIGN", has to be found by a search and not by luck in the current directory.
  ListFixture() {
    files.startup_path = (work / "start").string() + "/";
    files.program_path = (work / "prog").string() + "/";
    files.search_path = files.program_path;
    files.current_dir = files.startup_path;
    std::filesystem::create_directories(work / "start");
    std::filesystem::create_directories(work / "prog");
  }

  PickListEnv Env() {
    // The random source returns next_random capped at n, so a test sets the entry it wants in
    // advance: with next_random 3 and four entries the result is 3. The lambda reads the member
    // when it is called, so a later change still counts.
    return PickListEnv{hk.kit(), platform::PickColours{}, files,
                       [this](std::uint32_t n) { return std::min(next_random, n); }};
  }

  // Returns the "@" name with its full path, ready for PickFromList. Tests of the search by short
  // name ignore the result and pass their own.
  std::string Write(const std::string& name, const std::string& contents) {
    test::WriteText(work / "prog" / name, contents);
    return "@" + (work / "prog" / name).string();
  }

  /// From now on, the rows of the frame shown when the first key is awaited go into
  /// `first_frame`.
  void CaptureFirstFrame() {
    first_frame.clear();
    hk.backend().OnPoll([this](platform::HeadlessBackend& b) {
      // An empty vector means that nothing is captured yet, so later polls leave the first frame
      // alone. If no key is ever awaited it stays empty, and FrameShows is then false for any
      // text.
      if (first_frame.empty()) {
        for (int r = 1; r <= b.FrameRows(); ++r) first_frame.push_back(b.RowText(r));
      }
    });
  }
  // The text must lie within one row; a message broken over two rows is not found.
  bool FrameShows(std::string_view text) const {
    return std::ranges::any_of(first_frame, [text](const std::string& row) {
      return row.find(text) != std::string::npos;
    });
  }

  test::ScratchDir work;
  platform::HeadlessKit hk{25};
  session::ProgramFileContext files;
  std::uint32_t next_random = 1;
  std::vector<std::string> first_frame;
};

TEST(ParsePickList, DirectivesAndEntries) {
  // The directive names come in both cases and their values after "=" or a space. The 0x1A byte
  // ends the list, so the text after it must not become an entry. It stands in a literal of its
  // own because a hex escape takes in all hex digits that follow, here the "a" of "after".
  const std::string text =
      "; a comment\r\n"
      "\r\n"
      "%TITLE=My Names\r\n"
      "%help1 Pick one\r\n"
      "%HELP2 or leave\r\n"
      "%MENUPOS 3,10 7\r\n"
      "%EXTRACT :\r\n"
      "%ALTLIST\r\n"
      "%UNKNOWN whatever\r\n"
      "First entry\r\n"
      "  Second entry  \n" +
      std::string(90, 'x') + "\r\n" + "\x1A" + "after end of file\r\n";
  const PickListContents c = ParsePickList(text);
  EXPECT_EQ(c.settings.title, "My Names");
  EXPECT_EQ(c.settings.help1, "Pick one");
  EXPECT_EQ(c.settings.help2, "or leave");
  EXPECT_EQ(c.settings.row, 3);
  EXPECT_EQ(c.settings.col, 10);
  EXPECT_EQ(c.settings.lines, 7);
  EXPECT_TRUE(c.settings.extract);
  EXPECT_EQ(c.settings.extract_char, ':');
  EXPECT_TRUE(c.settings.alt_list);
  EXPECT_FALSE(c.settings.automatic);
  // Entries keep their leading and trailing spaces, and the one of 90 characters is cut to 80. The
  // blank line, the comment and the unknown directive leave no entry.
  EXPECT_EQ(c.entries,
            (std::vector<std::string>{"First entry", "  Second entry  ", std::string(80, 'x')}));
}

TEST(ParsePickList, LaterDirectivesOverrideEarlierOnes) {
  struct Case {
    const char* text;
    bool automatic;
    bool random;
    int row, col, lines;
    char extract;
  };
  // Without a directive the list stands at row 5, column 1 with 15 lines, and "-" is the
  // extraction character. A zero or an absent number keeps its default: "8" sets just the row, ",
  // 4" just the column. RANDOM and an item number are separate switches, so one after the other
  // leaves both on, while %LIST or item 0 turns the automatic choice off again.
  const Case cases[] = {
      {"%ITEM 1\n", true, false, 5, 1, 15, '-'},
      {"%ITEM 1\n%ITEM 0\n", false, false, 5, 1, 15, '-'},
      {"%ITEM 1\n%LIST\n", false, false, 5, 1, 15, '-'},
      {"%LIST\n%ITEM 2\n", true, false, 5, 1, 15, '-'},
      {"%ITEM random\n", false, true, 5, 1, 15, '-'},
      {"%ITEM RANDOM\n%ITEM 1\n", true, true, 5, 1, 15, '-'},
      {"%MENUPOS 0 0 0\n", false, false, 5, 1, 15, '-'},
      {"%MENUPOS 8\n", false, false, 8, 1, 15, '-'},
      {"%MENUPOS , 4\n", false, false, 5, 4, 15, '-'},
      {"%EXTRACT\n", false, false, 5, 1, 15, '-'},
      {"%EXTRACT   #\n%EXTRACT =\n", false, false, 5, 1, 15, '='},
  };
  for (const Case& c : cases) {
    const PickListSettings s = ParsePickList(c.text).settings;
    EXPECT_EQ(s.automatic, c.automatic) << c.text;
    EXPECT_EQ(s.random, c.random) << c.text;
    EXPECT_EQ(s.row, c.row) << c.text;
    EXPECT_EQ(s.col, c.col) << c.text;
    EXPECT_EQ(s.lines, c.lines) << c.text;
    EXPECT_EQ(s.extract_char, c.extract) << c.text;
  }
}

TEST(ParsePickList, TransformRunsOnEntriesOnly) {
  const PickListContents c = ParsePickList(
      "%TITLE t\nabc\n", [](std::string_view e) { return "<" + std::string(e) + ">"; });
  // The title stays "t" and not "<t>", because the transform is not applied to directives.
  EXPECT_EQ(c.settings.title, "t");
  EXPECT_EQ(c.entries, std::vector<std::string>{"<abc>"});
}

TEST(ExtractEntry, CutBeforeTheExtractionCharacter) {
  struct Case {
    const char* entry;
    char ch;
    const char* want;
  };
  // A hyphen inside a name does not cut when a spaced one follows: "Jean-Paul Roe - sysop" gives
  // "Jean-Paul Roe". With no other hyphen it does cut, so "Jean-Paul" gives "Jean". Spaces at both
  // ends are dropped, even where the character is not found.
  const Case cases[] = {
      {"John Doe - our sysop", '-', "John Doe"},
      {"1:2/3 : Net host", ':', "1:2/3"},
      {"Jean-Paul Roe - sysop", '-', "Jean-Paul Roe"},
      {"Jean-Paul", '-', "Jean"},
      {"  no marker  ", '-', "no marker"},
      {"@MORE - more names", '-', "@MORE"},
  };
  PickListSettings s;
  s.extract = true;
  for (const Case& c : cases) {
    s.extract_char = c.ch;
    EXPECT_EQ(ExtractEntry(s, c.entry), c.want) << c.entry;
  }
  // With extraction off the entry comes back whole, although the character is still set.
  s.extract = false;
  EXPECT_EQ(ExtractEntry(s, "John Doe - our sysop"), "John Doe - our sysop");
}

class PickFromListTest : public ListFixture {
 protected:
  // The name is passed by reference because PickFromList rewrites it when one list leads to
  // another. The result is the number of the entry, counted from 1, or one of the kPick codes.
  int Pick(std::string& name, std::string& chosen) {
    PickListEnv env = Env();
    return PickFromList(env, "Caller Title", name, chosen);
  }
};

TEST_F(PickFromListTest, ResultCodesWithoutAChoice) {
  // The old text shows that a failed pick clears the variable and does not leave an earlier choice
  // in it.
  std::string chosen = "old";
  std::string name;
  EXPECT_EQ(Pick(name, chosen), kPickEmptyName);
  EXPECT_EQ(chosen, "");
  name = "@";
  EXPECT_EQ(Pick(name, chosen), kPickBareAt);
  name = "@" + (work / "prog" / "MISSING.LIS").string();
  EXPECT_EQ(Pick(name, chosen), kPickCannotOpen);
  // Without the "@" the name is a file pattern, so failing to find a file gives another code than
  // a list that cannot be opened.
  name = (work / "prog" / "*.NONE").string();
  EXPECT_EQ(Pick(name, chosen), kPickNoMatch);
  name = Write("EMPTY.LIS", "; nothing but a comment\n%TITLE Empty\n");
  EXPECT_EQ(Pick(name, chosen), kPickNoEntries);
  EXPECT_EQ(hk.backend().Presents(), 0);  // nothing was shown
}

TEST_F(PickFromListTest, ShowsTheListAndTakesTheEntryChosen) {
  std::string name = Write("NAMES.LIS", "%TITLE Friends\n%HELP1 Enter picks\nAnn\nBob\nCyd\n");
  CaptureFirstFrame();
  // The bar starts on the first entry, so one Down and Enter take the second.
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter});
  std::string chosen;
  EXPECT_EQ(Pick(name, chosen), 2);
  EXPECT_EQ(chosen, "Bob");
  EXPECT_TRUE(FrameShows("Friends"));
  EXPECT_TRUE(FrameShows("Enter picks"));
  EXPECT_TRUE(FrameShows("Cyd"));

  hk.backend().PushKey(pf::kKeyEsc);
  EXPECT_EQ(Pick(name, chosen), kPickLeft);
  EXPECT_EQ(chosen, "");
}

TEST_F(PickFromListTest, RandomAndAutomaticChoice) {
  // The list below has four entries, so the capped random source gives 3.
  next_random = 3;
  // RANDOM with an automatic item: a random entry without a list.
  std::string name = Write("TAGS.LIS", "%ITEM RANDOM\n%ITEM 1\none\ntwo\nthree\nfour\n");
  std::string chosen;
  EXPECT_EQ(Pick(name, chosen), 3);
  EXPECT_EQ(chosen, "three");
  EXPECT_EQ(hk.backend().Presents(), 0);
  // RANDOM alone: the list shows with the bar on the random entry.
  name = Write("TAGS.LIS", "%ITEM RANDOM\none\ntwo\nthree\nfour\n");
  hk.backend().PushKey(pf::kKeyEnter);
  EXPECT_EQ(Pick(name, chosen), 3);
  EXPECT_EQ(chosen, "three");
  EXPECT_GT(hk.backend().Presents(), 0);
}

TEST_F(PickFromListTest, ChainsToAnotherListAndExtracts) {
  // The second list chooses its first entry by itself, so the one Enter queued below is spent on
  // the first list. Its %EXTRACT then cuts "John Doe - our sysop" to "John Doe".
  Write("MORE.LIS", "%EXTRACT\n%ITEM 1\nJohn Doe - our sysop\n");
  std::string name = Write("FIRST.LIS", "%ALTLIST\n@MORE - more names\nplain\n");
  hk.backend().PushKey(pf::kKeyEnter);
  std::string chosen;
  EXPECT_EQ(Pick(name, chosen), 1);
  EXPECT_EQ(chosen, "John Doe");
  // The caller's name now points to the list the entry came from, not the one it started with.
  EXPECT_NE(name.find("MORE.LIS"), std::string::npos);
  // Without %ALTLIST an "@" entry is just text.
  name = Write("FIRST.LIS", "%ITEM 1\n@MORE - more names\n");
  EXPECT_EQ(Pick(name, chosen), 1);
  EXPECT_EQ(chosen, "@MORE - more names");
  // A chained name that finds no list.
  name = Write("FIRST.LIS", "%ALTLIST\n%ITEM 1\n@NOWHERE\n");
  EXPECT_EQ(Pick(name, chosen), kPickCannotOpen);
}

TEST_F(PickFromListTest, PatternListsFilesWithFullPaths) {
  test::WriteText(work / "prog" / "b.txt", "b");
  // Upper and lower case match alike, and A.TXT comes before b.txt, so Down reaches b.txt as entry
  // 2. The directory dir.txt fits the pattern too and must not take a place ahead of it.
  test::WriteText(work / "prog" / "A.TXT", "a");
  std::filesystem::create_directories(work / "prog" / "dir.txt");
  std::string name = (work / "prog" / "*.txt").string();
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter});
  std::string chosen;
  EXPECT_EQ(Pick(name, chosen), 2);
  EXPECT_EQ(chosen, (work / "prog" / "b.txt").string());
}

TEST_F(PickFromListTest, OneShotTaglineFileGoesOnceUsed) {
  std::string name = Write("JH1.REP", "%ITEM 1\nOnce only\n");
  // With the "@" a pattern opens the matching file as a list, where a bare pattern would list file
  // names. The first pick deletes the file, so the second finds no match.
  name = "@" + (work / "prog" / "JH?.REP").string();
  std::string chosen;
  EXPECT_EQ(Pick(name, chosen), 1);
  EXPECT_EQ(chosen, "Once only");
  EXPECT_FALSE(std::filesystem::exists(work / "prog" / "JH1.REP"));
  EXPECT_EQ(Pick(name, chosen), kPickNoMatch);
  // Leaving the list keeps the file.
  Write("JH2.REP", "Kept\n");
  hk.backend().PushKey(pf::kKeyEsc);
  EXPECT_EQ(Pick(name, chosen), kPickLeft);
  EXPECT_TRUE(std::filesystem::exists(work / "prog" / "JH2.REP"));
}

TEST_F(PickFromListTest, PickOrLiteralAndPickForField) {
  PickListEnv env = Env();
  // Text without the "@" is returned as it is, with no file looked for.
  EXPECT_EQ(PickOrLiteral(env, "Just this", "T", "missing %s"), "Just this");
  Write("SIGN.LIS", "%ITEM 1\nfrom the list\n");
  // The name has no extension, and SIGN.LIS is found for it.
  EXPECT_EQ(PickOrLiteral(env, "@SIGN", "T", "missing %s"), "from the list");
  CaptureFirstFrame();
  EXPECT_EQ(PickOrLiteral(env, "@NOSUCH.LIS", "T", "missing %s"), "");
  // The notice names the list without its "@".
  EXPECT_TRUE(FrameShows("missing NOSUCH.LIS"));

  Write("user.lis", "All\nSysop\n");
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter});
  EXPECT_EQ(PickForField(env, "@USER", "typed", "Addressee List", "missing %s"), "Sysop");
  hk.backend().PushKey(pf::kKeyEsc);
  // Leaving the list falls back on the text already typed, where PickOrLiteral would return an
  // empty string.
  EXPECT_EQ(PickForField(env, "@USER", "typed", "Addressee List", "missing %s"), "typed");
  EXPECT_EQ(PickForField(env, "@NONE", "typed", "Addressee List", ""), "typed");
}

// The service as the settings and fields use it: each kind of list name, with the
// keys pressed on the list (none when nothing may be shown).
TEST_F(ListFixture, PickOrLiteralOverEveryKindOfName) {
  Write("FULL.LIS", "; names\nAnn\nBob\n");
  Write("EMPTY.LIS", "; only a comment\n%HELP1 nothing here\n\n");
  Write("CHAIN.LIS", "%ALTLIST\n@FULL - the full list\nplain\n");
  Write("AUTO.LIS", "%ITEM 1\nTaken at once\n");
  struct Case {
    std::string spec;
    // Must hold exactly the keys the case uses up, because the loop checks that none is left.
    std::vector<pf::Key> keys;
    std::string result;
    bool notice;  // the missing-list notice was shown
  };
  // An empty list gives no text and no notice; a missing one or a lone "@" gives the notice. In
  // "@CHAIN" the first Enter follows "@FULL" and the second takes "Ann" from that list.
  const std::vector<Case> cases = {
      {"literal text", {}, "literal text", false},
      {"@FULL", {pf::kKeyDown, pf::kKeyEnter}, "Bob", false},
      {"@FULL", {pf::kKeyEsc}, "", false},
      {"@EMPTY", {}, "", false},
      {"@MISSING", {}, "", true},
      {"@", {}, "", true},
      {"@CHAIN", {pf::kKeyEnter, pf::kKeyEnter}, "Ann", false},
      {"@CHAIN", {pf::kKeyDown, pf::kKeyEnter}, "plain", false},
      {"@AUTO", {}, "Taken at once", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    PickListEnv env = Env();
    // Clears the frame of the case before, whose notice would otherwise still be found here.
    CaptureFirstFrame();
    for (const pf::Key key : c.keys) hk.backend().PushKey(key);
    // The counter runs on through all cases, so only its growth during this one counts.
    const int exhausted = hk.backend().ExhaustedReads();
    EXPECT_EQ(PickOrLiteral(env, c.spec, "Title", "gone: %s"), c.result);
    EXPECT_EQ(FrameShows("gone:"), c.notice);
    // Every key was used; only the notice waits for a key that was not given.
    EXPECT_EQ(hk.backend().Pending(), 0u);
    EXPECT_EQ(hk.backend().ExhaustedReads() > exhausted, c.notice);
  }
}

}  // namespace
}  // namespace poread::config

namespace poread::config {
namespace {

// The lists the settings name by default come with the program.
TEST(ShippedPickLists, HaveTheirEntriesAndChooseWithoutAsking) {
  struct Case {
    const char* file;
    const char* first;
    bool automatic;
    bool random;
  };
  const Case cases[] = {
      {"SIGN.LIS", "YOURNAME", true, false},
      {"TAGS.LIS", "Read offline, answered online, worried about neither.", true, true},
      {"REPLYHDR.LIS", "On @D@ @AN@ wrote to @RN@:", true, false},
      {"user.lis", "All", false, false},
      {"netflags.lis", "PRIVATE KILL MAIL", false, false},
      {"PICKLIST.LIS", "SIGN.LIS       Signatures under your messages", false, false},
  };
  for (const Case& c : cases) {
    const PickListContents list =
        ParsePickList(test::ReadText(std::filesystem::path(POREAD_SOURCE_DIR) / "data" / c.file));
    // Stops here on an empty list, since front() on an empty vector is undefined.
    ASSERT_FALSE(list.entries.empty()) << c.file;
    EXPECT_EQ(list.entries.front(), c.first) << c.file;
    EXPECT_EQ(list.settings.automatic, c.automatic) << c.file;
    EXPECT_EQ(list.settings.random, c.random) << c.file;
    // Stricter than the 80 characters the parser keeps, so an entry that the parser had to cut
    // fails here as well.
    for (const std::string& entry : list.entries) EXPECT_LE(entry.size(), 75u) << entry;
  }
}

}  // namespace
}  // namespace poread::config
