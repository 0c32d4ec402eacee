/*
 * Drives the message search screen without a terminal, over a list of three messages in one
 * conference. Each test prepares rule files or search settings, scripts its keys through Answer,
 * and only then starts the search, since the keys are handed out from inside the running call. The
 * result, the search memory and the captured screens are checked afterwards.
 */
#include "store/search/search_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/list_fixture.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

using testing::ListFixture;

class SearchScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Conferences({{1, "General"}});
    f.Messages({
        {.conference = 1, .number = 1, .from = "JANE", .text = "A pear tree."},
        {.conference = 1, .number = 2, .from = "BOB", .text = "An apple."},
        {.conference = 1, .number = 3, .from = "JANE", .text = "Plums."},
    });
    texts.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    env.files.startup_path = f.dir().string() + "/";
    env.files.current_dir = f.dir().string();
  }

  // Every screen the program waits on, and the keys answered, one key per wait.
  void Answer(std::vector<platform::Key> keys) {
    // The mutable lambda keeps its position in the keys between polls. The screen is captured
    // before the key is pushed, so each entry shows what that key answers. Once the keys run out,
    // every further wait gets Esc.
    f.backend().OnPoll([this, keys, at = std::size_t{0}](platform::HeadlessBackend& b) mutable {
      std::string screen;
      for (int row = 1; row <= 25; ++row) screen += b.RowText(row) + "\n";
      screens.push_back(screen);
      b.PushKey(at < keys.size() ? keys[at++] : platform::kKeyEsc);
    });
  }
  bool Shown(std::string_view text) const {
    for (const std::string& s : screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }

  ListFixture f;
  SearchMemory memory;
  session::LanguageTable texts;
  // Built from f, texts and memory, so it must stay declared after them.
  SearchScreenEnvironment env{f.kit(), f.packet(), texts, memory};
  std::vector<std::string> screens;
};

TEST_F(SearchScreen, ARuleWithGoFromTheRuleListSearchesAtOnce) {
  test::WriteText(f.dir() / "SEARCH.LIS", "RULE JANE     Jane's mail\r\n");
  test::WriteText(f.dir() / "JANE.MSR",
                  "; Jane's mail\r\nFROM \"jane\"\r\nOPERATOR KILL\r\nGO\r\n");
  Answer({platform::kKeyF2, platform::kKeyEnter, platform::kKeyEnter});
  const SearchScreenResult r = RunSearchScreen(env);
  EXPECT_TRUE(r.searched);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.counts.searched, 3);
  // The rule's lower-case "jane" matches JANE in messages 1 and 3, but not BOB in message 2.
  EXPECT_EQ(r.counts.found, 2);
  EXPECT_EQ(r.operation, SearchOperation::kKill);
  EXPECT_TRUE(Shown("Total Messages Found      : 2"));
  EXPECT_EQ(memory.qwk[0].Value, "jane");
}

TEST_F(SearchScreen, ARuleFileWithAnErrorNamesTheLineAndChangesNothing) {
  test::WriteText(f.dir() / "SEARCH.LIS", "RULE BAD\r\n");
  test::WriteText(f.dir() / "BAD.MSR", "FROM \"jane\"\r\nOPERATOR EXPLODE\r\nGO\r\n");
  Answer({platform::kKeyF2, platform::kKeyEnter, platform::kKeyEsc, platform::kKeyF3});
  const SearchScreenResult r = RunSearchScreen(env);
  EXPECT_FALSE(r.searched);
  EXPECT_TRUE(Shown("line 2"));
  EXPECT_EQ(memory.qwk[0].Value, "");
  for (std::int32_t n = 1; n <= 3; ++n) EXPECT_EQ(f.Entry(n).Status & stListed, 0);
}

TEST_F(SearchScreen, AMissingKeywordFileIsNamedAndNothingIsSearched) {
  // No test file called "nowhere" is written, so the keyword lookup has nothing to open.
  memory.settings.simple = "@nowhere";
  Answer({platform::kKeyEsc});
  const SearchScreenResult r = SearchWithProgress(env);
  EXPECT_FALSE(r.searched);
  EXPECT_TRUE(Shown("nowhere"));
}

}  // namespace
}  // namespace poread::store
