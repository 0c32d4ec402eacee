// The reader's mouse bar: its buttons from the language texts.
#include "store/reader/message_reader/button_bar.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace poread::store {
namespace {

namespace pf = platform;

// The language file names only three buttons, yet all 13 are built at fixed columns: the first
// eight stand 7 apart (2 to 51), the last five 4 apart from column 58.
TEST(ReaderButtonBarTest, ButtonsTheirColumnsAndKeys) {
  test::ScratchDir dir;
  // The lower-case "kill" must still give the key K: a letter key is the label's first letter in
  // upper case.
  test::WriteText(dir / "POLANG.DEF", "MSG080 Reply\nMSG081 kill\nMSG092 Esc\n");
  session::LanguageTable language;
  language.Load((dir / "POLANG.DEF").string());
  const std::vector<ReaderButton> buttons = ReaderButtons(language);
  ASSERT_EQ(buttons.size(), 13u);
  const int columns[] = {2, 9, 16, 23, 30, 37, 44, 51, 58, 62, 66, 70, 74};
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(buttons[i].column, columns[i]);
  EXPECT_EQ(buttons[0].key, pf::CharKey('R'));
  EXPECT_EQ(buttons[1].key, pf::CharKey('K'));
  EXPECT_EQ(buttons[2].key, pf::kKeyNone);  // no text, no key
  // PgDn and + keep their keys although the language file gives them no text here.
  EXPECT_EQ(buttons[6].key, pf::kKeyPgDn);
  EXPECT_EQ(buttons[8].key, pf::CharKey('+'));
  EXPECT_EQ(buttons[8].width, 3);
  EXPECT_EQ(buttons[12].key, pf::kKeyEsc);
  EXPECT_EQ(buttons[12].label, "Esc");
}

}  // namespace
}  // namespace poread::store
