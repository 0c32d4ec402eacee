// The shipped help file: it reads, and it has a topic for every help number the program
// asks for.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/kit/help_viewer.h"
#include "platform/kit/menu_library.h"

namespace poread::platform {
namespace {

const std::filesystem::path kDataDir = std::filesystem::path(POREAD_SOURCE_DIR) / "data";

class ShippedHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test below looks up
    // topics in a viewer that failed to open.
    HelpOpenResult r = viewer_.Open(kDataDir / "POREAD.HLP");
    ASSERT_TRUE(r.ok()) << r.detail;
  }
  HelpViewer viewer_;
};

TEST_F(ShippedHelpTest, EveryMenuEntryOfTheMenuLibraryHasATopic) {
  MenuLibraryResult lib = ReadMenuLibrary(kDataDir / "CPMENU.LIB");
  ASSERT_TRUE(lib.ok) << lib.error.Text();
  int checked = 0;
  // Held in a std::function because the lambda calls itself through the captured name, which an
  // auto variable could not do in its own initializer.
  std::function<void(const Menu&)> walk = [&](const Menu& menu) {
    for (const MenuItem& item : menu.items) {
      // Help number 0 means the entry asks for no topic. Such an entry is not counted, yet its
      // submenu is still walked below.
      if (item.help != 0) {
        ++checked;
        EXPECT_NE(viewer_.File().Find(item.help), nullptr)
            << "menu " << menu.name << " entry \"" << item.text << "\" help " << item.help;
      }
      if (item.sub) walk(*item.sub);
    }
  };
  for (const Menu& menu : lib.library.menus) walk(menu);
  // Keeps the test from passing on nothing: a library read as empty, or with its help numbers
  // lost, would run the loops without one lookup. Entries are counted, not distinct topics.
  EXPECT_GT(checked, 80);
}

TEST_F(ShippedHelpTest, EveryScreenTopicExists) {
  // Topics the screens ask for by number.
  std::set<int> numbers = {250, 265, 266, 270, 280, 401, 406, 500,  510, 517,
                           520, 530, 570, 600, 700, 750, 760, 1000, 1001};
  // Adds 601 to 607; 600 itself is already in the set.
  for (int field = 1; field <= 7; ++field) numbers.insert(600 + field);  // the fax form
  // Settings screens: the base and the help numbers of their fields.
  const std::pair<int, std::vector<int>> screens[] = {
      {920, {1, 2, 3, 4}},
      {930, {1, 3, 4, 5, 6, 7}},
      {940, {1, 2, 3, 4, 5, 6, 7}},
      {950, {1, 2, 3, 4, 5, 6, 7}},
      {960, {1, 2, 3, 4, 5, 6}},
      {970, {1, 2}},
      {990, {1, 2, 3, 4}},
      {980, {1, 2, 3, 4, 5, 6, 7}},
      {870, {1, 2, 3, 4, 5, 6}},
      {900, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {840, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
      {860, {1, 2, 3, 4, 5}},
      {830, {1, 2, 3, 4}},
      {880, {1, 2, 3, 5}},
      {800, {1, 2, 3, 4, 5, 6}},
      {820, {3, 4, 5, 6, 7}},
      {310, {1, 2}},
      {886, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  // A field's topic is its screen's base plus its offset: base 840 with offset 11 asks for 851,
  // and 850 is not asked for. The base alone is not added, so 840 itself goes unchecked.
  for (const auto& [base, fields] : screens) {
    for (int field : fields) numbers.insert(base + field);
  }
  for (int n : numbers) {
    EXPECT_NE(viewer_.File().Find(static_cast<std::uint16_t>(n)), nullptr) << "topic " << n;
  }
}

TEST_F(ShippedHelpTest, TopicsFitTheHelpWindowWithoutWrapping) {
  for (const HelpTopic& t : viewer_.File().Topics()) {
    // Without this check an empty topic would pass, since the width loop below would have no lines
    // to measure.
    EXPECT_FALSE(t.lines.empty()) << "topic " << t.number << " has no text";
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
      // The line in the message counts from 1 within the topic, not from the top of the help file.
      EXPECT_LE(t.LineText(i).size(), 68u) << "topic " << t.number << " line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace poread::platform
