/*
 * Checks reading a speech file, where a bracketed section name is followed by its text, and
 * applying it to a set of switches. ParseSpeechFile turns lines into a SpeechFile in which missing
 * single-line sections are empty optionals. ApplySpeechFile then changes the switches in place,
 * and LoadSpeechFile reads the same format from disk.
 */
#include "platform/speech/speech_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace poread::platform {
namespace {

// Leaves out [TALKING CURSOR] and [READER TEXT], whose fields the test expects to be absent. The
// title carries a "\r" that must be stripped, and [PACKET LOADER] takes four lines where the other
// sections take one.
const std::vector<std::string> kFile = {
    "; comment lines and unknown sections are skipped",
    "[TITLE]",
    "Welcome to the reader\r",
    "[YES NO PROMPT]",
    "Press Y or N",
    "[CHOICE PROMPT]",
    "Use plus or minus",
    "[MESSAGE LIST]",
    "Message list",
    "[READER HEADER]",
    "Area %AREA message %NUM from %FROM",
    "[AUTO BULLETIN]",
    "Bulletins follow",
    "[NEW FILES]",
    "New files",
    "[OPTIONAL BULLETIN]",
    "Bulletin list",
    "[SELECTED AREA]",
    "Selected area",
    "[QUOTER PROMPT]",
    "Press Enter",
    "[PACKET LOADER]",
    "Packet %PKT",
    "Reply %RWHEN",
    "No reply",
    "Held",
    "[title]",
    "lower-case names are not sections",
};

TEST(SpeechFileTest, EverySectionKeepsItsLine) {
  const SpeechFile file = ParseSpeechFile(kFile);
  // The table points at the optionals, so **value goes through the pointer and then into the
  // optional, which needs the has_value check before it.
  const std::pair<const std::optional<std::string>*, const char*> cases[] = {
      {&file.title, "Welcome to the reader"},
      {&file.yes_no_prompt, "Press Y or N"},
      {&file.choice_prompt, "Use plus or minus"},
      {&file.message_list, "Message list"},
      {&file.reader_header, "Area %AREA message %NUM from %FROM"},
      {&file.auto_bulletin, "Bulletins follow"},
      {&file.new_files, "New files"},
      {&file.optional_bulletin, "Bulletin list"},
      {&file.selected_area, "Selected area"},
      {&file.quoter_prompt, "Press Enter"},
  };
  for (const auto& [value, expected] : cases) {
    ASSERT_TRUE(value->has_value()) << expected;
    EXPECT_EQ(**value, expected);
  }
  EXPECT_EQ(file.packet_loader,
            (std::vector<std::string>{"Packet %PKT", "Reply %RWHEN", "No reply", "Held"}));
  EXPECT_FALSE(file.talking_cursor.has_value());
  EXPECT_FALSE(file.reader_text.has_value());
}

// A short [PACKET LOADER] keeps the lines it found, here two, and is not filled up to four.
TEST(SpeechFileTest, MissingSectionsAndShortEndsStayAbsent) {
  const SpeechFile file =
      ParseSpeechFile({"[TITLE]", "Hello", "[PACKET LOADER]", "Packet %PKT", "Reply %RWHEN"});
  EXPECT_EQ(file.title, "Hello");
  EXPECT_FALSE(file.yes_no_prompt.has_value());
  EXPECT_EQ(file.packet_loader, (std::vector<std::string>{"Packet %PKT", "Reply %RWHEN"}));
  // A section name on the last line has no value.
  EXPECT_FALSE(ParseSpeechFile({"[QUOTER PROMPT]"}).quoter_prompt.has_value());
}

// The switches set here start on, so an effect of the file shows as one turned off.
TEST(SpeechFileTest, TalkingCursorAndReaderTextLinesSetTheSwitches) {
  SpeechSwitches all;
  all.menus = all.pick_lists = all.message_list = all.reader = all.forms = all.help = true;
  all.first_page = all.scroll_top = all.quoter = all.grammar = true;

  struct Case {
    std::vector<std::string> lines;
    SpeechSwitches expected;
  };
  SpeechSwitches menu_form = all;
  menu_form.pick_lists = menu_form.message_list = menu_form.reader = false;
  // Naming SCROLL_TOP alone turns first_page off, while quoter stays on although the line does not
  // name it.
  SpeechSwitches scroll_only = all;
  scroll_only.first_page = false;
  // An empty line under [TALKING CURSOR] names no cursor and turns all five off, whereas a missing
  // section leaves them alone.
  SpeechSwitches none = all;
  none.menus = none.pick_lists = none.message_list = none.reader = none.forms = false;
  const Case cases[] = {
      // The settings say yes to all; MENU FORM turns the other three talking cursors off.
      {{"[TALKING CURSOR]", "MENU FORM"}, menu_form},
      {{"[TALKING CURSOR]", "MENU,PICK_LIST,MESSAGE_LIST,READER,FORM"}, all},
      {{"[TALKING CURSOR]", ""}, none},
      {{"[READER TEXT]", "SCROLL_TOP"}, scroll_only},
      {{"; no section: nothing changes"}, all},
  };
  for (const Case& c : cases) {
    // ApplySpeechFile writes into its argument, so each case needs a fresh copy.
    SpeechSwitches sw = all;
    ApplySpeechFile(ParseSpeechFile(c.lines), sw);
    EXPECT_EQ(sw, c.expected) << c.lines.back();
  }
}

TEST(SpeechFileTest, LoadReadsTheFileAndFailsWhenItIsMissing) {
  test::ScratchDir dir;
  // With DOS line ends on disk, the title must come back without its "\r".
  test::WriteText(dir / "poread.sfi", "[TITLE]\r\nSpoken title\r\n");
  const std::optional<SpeechFile> file = LoadSpeechFile((dir / "poread.sfi").string());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->title, "Spoken title");
  EXPECT_FALSE(LoadSpeechFile((dir / "absent.sfi").string()).has_value());
}

}  // namespace
}  // namespace poread::platform
