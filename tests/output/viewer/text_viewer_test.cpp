/*
 * Drives the full-screen text viewer on a headless screen with scripted input. Keys and clicks are
 * queued before ViewFile is called, because the call returns only once the view has ended. What
 * the user saw in between is collected by poll callbacks, since the old screen is back by the time
 * the call returns. The later tests also cover the viewer's callbacks for filing, printing, help
 * and speech, the search for a new files list, and the line loader beneath it all.
 */
#include "output/viewer/text_viewer.h"

#include <gtest/gtest.h>

#include "output/viewer_fixture.h"

namespace poread::output {
namespace {

using platform::Cell;
using platform::Key;

class TextViewerTest : public ViewerFixture {};

TEST_F(TextViewerTest, LayoutColoursAndRestoredScreen) {
  // A pattern that the viewer would not draw itself, so the checks at the end can tell a restored
  // screen from a cleared one.
  kit().screen().Fill(kit().screen().Bounds(), '.', 0x17);
  const auto file = Lines("BULL1.TXT", 30);
  RecordRows({1, 2, 24, 25});
  keys().PushKey(platform::kKeyEsc);
  // The file was written as BULL1.TXT and is opened in lower case, so the lookup ignores case. The
  // title shows the name as it was asked for.
  EXPECT_EQ(ViewFile(context_, dir_ / "bull1.txt", "System news", true), platform::kKeyEsc);
  ASSERT_FALSE(frames_.empty());
  const std::string& first = frames_.front();
  EXPECT_EQ(first.substr(0, 19), " VIEWER: bull1.txt ");
  EXPECT_NE(first.find("System news"), std::string::npos);
  EXPECT_EQ(first.substr(81, 7), "line 1 ");
  EXPECT_EQ(first.substr(162, 8), "line 23 ");
  const std::string bar = first.substr(243, 80);
  for (const char* item : {"PgDn", "PgUp", "Down", "Up", "Esc Exit", "+ Next"}) {
    EXPECT_NE(bar.find(item), std::string::npos) << item;
  }
  // The colours came from the record: title 143, text 142, bar 144, bar items 145.
  kit().Refresh();
  // (The frame above was taken while the view ran; the screen is back to what it was.)
  EXPECT_EQ(keys().At(2, 1), (Cell{'.', 0x17}));
  EXPECT_EQ(keys().At(25, 80), (Cell{'.', 0x17}));
  EXPECT_EQ(holds_, (std::vector<bool>{true, false}));
  // A flag left set would keep later output that shares this state from clearing the screen.
  EXPECT_FALSE(ansi_.no_clear);
}

TEST_F(TextViewerTest, Colours) {
  Lines("A.TXT", 3);
  keys().OnPoll([this](platform::HeadlessBackend& b) {
    // The callback can run more than once. The entry in frames_ limits the checks to the first
    // poll, and its count afterwards proves that they ran at all.
    if (!frames_.empty()) return;
    frames_.push_back("seen");
    EXPECT_EQ(b.At(1, 2).attr, colours_.Get(config::kViewerTitleColour));
    EXPECT_EQ(b.At(2, 1).attr, colours_.Get(config::kViewerTextColour));
    EXPECT_EQ(b.At(25, 1).attr, colours_.Get(config::kViewerBarColour));
    EXPECT_EQ(b.At(25, 3).attr, colours_.Get(config::kViewerBarItemColour));
  });
  keys().PushKey(platform::kKeyEsc);
  ViewFile(context_, dir_ / "A.TXT", "", false);
  EXPECT_EQ(frames_.size(), 1u);
}

TEST_F(TextViewerTest, PagingAndTheThirdBellAtTheEnd) {
  Lines("A.TXT", 30);
  RecordRows({2});
  keys().PushKeys({platform::kKeyPgDn, platform::kKeyPgUp, platform::kKeyPgUp, platform::kKeyEnter,
                   platform::kKeyPgDn, platform::kKeyUp, platform::kKeyPgDn, platform::kKeyEnter,
                   platform::kKeyPgDn});
  EXPECT_EQ(ViewFile(context_, dir_ / "A.TXT", "", false), platform::kKeyGreyPlus);
  // Frames at each wait: first page, second, first, first (bell), second, second (bell),
  // one line up (Up resets the count), then two bells - and the third in a row ends it.
  ASSERT_EQ(frames_.size(), 9u);
  EXPECT_EQ(frames_[0].substr(0, 7), "line 1 ");
  EXPECT_EQ(frames_[1].substr(0, 7), "line 24");
  EXPECT_EQ(frames_[2].substr(0, 7), "line 1 ");
  EXPECT_EQ(frames_[4].substr(0, 7), "line 24");
  kit().Refresh();
  // One bell for PgUp on the first page, one for PgDn on the last, and three for the closing run
  // of PgDn, Enter and PgDn.
  EXPECT_EQ(keys().Bells(), 5);
}

TEST_F(TextViewerTest, CursorKeys) {
  Lines("A.TXT", 30);
  for (int i = 0; i < 23; ++i) keys().PushKey(platform::kKeyDown);
  keys().PushKeys({platform::kKeyLeft, platform::kKeyHome});
  std::vector<platform::ScreenPos> cursors;
  std::vector<std::string> tops;
  // One entry is stored per wait, before the next key is read, so index i is the state after i
  // keys. The 23 Downs, Left, Home and Esc make 26 waits.
  keys().OnPoll([&](platform::HeadlessBackend& b) {
    cursors.push_back(b.Cursor());
    tops.push_back(b.RowText(2).substr(0, 7));
  });
  keys().PushKey(platform::kKeyEsc);
  ViewFile(context_, dir_ / "A.TXT", "", false);
  ASSERT_EQ(cursors.size(), 26u);
  EXPECT_EQ(cursors[0], (platform::ScreenPos{2, 1}));
  // The cursor starts on row 2, so 22 Downs bring it to row 24. Only the 23rd has to scroll.
  EXPECT_EQ(cursors[22], (platform::ScreenPos{24, 1}));   // the last text row
  EXPECT_EQ(tops[23], "line 2 ");                         // one more Down scrolled a line
  EXPECT_EQ(cursors[24], (platform::ScreenPos{24, 80}));  // Left wraps to column 80
  EXPECT_EQ(tops[25], "line 1 ");                         // Home
}

TEST_F(TextViewerTest, EndKeysAndBarClicks) {
  Lines("A.TXT", 3);
  std::string bar;
  keys().OnPoll([&](platform::HeadlessBackend& b) { bar = b.RowText(25); });
  struct Case {
    std::string click;  // bar item to click, or empty
    Key key;
    Key result;
  };
  // The plain "-" and "+" characters return the same codes as the grey keys, so callers need to
  // test for only one form.
  const Case cases[] = {
      {"", platform::CharKey('-'), platform::kKeyGreyMinus},
      {"", platform::CharKey('+'), platform::kKeyGreyPlus},
      {"", platform::kKeyGreyMinus, platform::kKeyGreyMinus},
      {"+ Next", platform::kKeyNone, platform::kKeyGreyPlus},
      {"Esc Exit", platform::kKeyNone, platform::kKeyEsc},
  };
  for (const Case& c : cases) {
    if (c.click.empty()) {
      keys().PushKey(c.key);
    } else {
      // Look at the bar first (an idle step), then click the item.
      keys().PushIdle();
      ViewFile(context_, dir_ / "A.TXT", "", true);
      // find counts from 0 and screen columns from 1, hence the added 1.
      const int col = static_cast<int>(bar.find(c.click)) + 1;
      keys().PushIdle();
      keys().PushClick(platform::ScreenPos{25, col});
    }
    EXPECT_EQ(ViewFile(context_, dir_ / "A.TXT", "", true), c.result) << c.click;
  }
}

TEST_F(TextViewerTest, ColourCodesAnsiAndNoClear) {
  // The clear sequence stands on the second line, so obeying it would wipe "hello" from the row
  // above.
  test::WriteText(dir_ / "ANSI.TXT", "@X1Ehello\r\n\x1b[2J\x1b[1;31mred\r\nplain\r\n");
  keys().OnPoll([this](platform::HeadlessBackend& b) {
    if (!frames_.empty()) return;
    frames_.push_back(b.RowText(2));
    EXPECT_EQ(b.At(2, 1), (Cell{'h', 0x1E}));
    EXPECT_EQ(b.At(3, 1), (Cell{'r', 0x1C}));  // bright red on the blue of the code before
    EXPECT_EQ(b.At(4, 1).attr, 0x1C);          // colours carry over to the following lines
  });
  keys().PushKey(platform::kKeyEsc);
  ViewFile(context_, dir_ / "ANSI.TXT", "", false);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].substr(0, 5), "hello");  // "J" did not clear the page
}

TEST_F(TextViewerTest, FilingPrintingHelpAndSpeech) {
  test::WriteText(dir_ / "A.TXT", "\x1b[1mone\r\ntwo\r\n");
  std::vector<std::string> filed, printed, spoken;
  int help = 0;
  // Without procedures the keys beep.
  keys().PushKeys({platform::CharKey('S'), platform::CharKey('p'), platform::kKeyEsc});
  ViewFile(context_, dir_ / "A.TXT", "", false);
  // One beep each for "S" and "p", as neither callback is set yet.
  EXPECT_EQ(keys().Bells(), 2);

  context_.file_text = [&](const std::vector<std::string>& lines) { filed = lines; };
  context_.print_text = [&](const std::vector<std::string>& lines) { printed = lines; };
  context_.help = [&](int topic) { help = topic; };
  // The text arrives as a view, so it is copied into a string that outlasts the call.
  context_.speak = [&](std::string_view text) { spoken.emplace_back(text); };
  context_.speak_first_page = true;
  context_.talking_cursor = true;
  std::string notice;
  keys().OnPoll([&](platform::HeadlessBackend& b) {
    for (int r = 1; r <= 25; ++r) {
      // The notice is gone again when ViewFile returns, so its row is kept as soon as a poll finds
      // it.
      if (b.RowText(r).find("ANSI colour codes") != std::string::npos) notice = b.RowText(r);
    }
  });
  keys().PushKeys({platform::CharKey('s'), platform::CharKey('P'), platform::kKeyEnter,
                   platform::kKeyF1, platform::kKeyDown, platform::kKeyEsc});
  ViewFile(context_, dir_ / "A.TXT", "", false);
  // Filing and printing receive the raw lines, with the escape sequence still in them.
  EXPECT_EQ(filed, (std::vector<std::string>{"\x1b[1mone", "two"}));
  EXPECT_EQ(printed, filed);
  EXPECT_FALSE(notice.empty());  // the text held ANSI sequences
  EXPECT_EQ(help, kViewerHelpTopic);
  // The first page is spoken line by line without its sequences, then Down speaks the line the
  // cursor moves to, which is "two" again.
  EXPECT_EQ(spoken, (std::vector<std::string>{"one", "two", "two"}));
}

TEST_F(TextViewerTest, NewFilesList) {
  RecordRows({1});
  std::string notice;
  keys().OnPoll([&](platform::HeadlessBackend& b) {
    for (int r = 1; r <= 25; ++r) notice += b.RowText(r);
  });
  keys().PushKey(platform::kKeyEsc);
  EXPECT_FALSE(ShowNewFiles(context_, dir_.path()));
  EXPECT_NE(notice.find("no new files list"), std::string::npos);

  Lines("newfiles.dat", 2);
  EXPECT_EQ(FindNewFilesList(dir_.path()), dir_ / "newfiles.dat");
  Lines("NewFiles.Txt", 2);
  // Both files now exist, and the .txt list is preferred over the .dat one whatever the case of
  // its name.
  EXPECT_EQ(FindNewFilesList(dir_.path()), dir_ / "NewFiles.Txt");
  std::string title;
  keys().OnPoll([&](platform::HeadlessBackend& b) { title = b.RowText(1); });
  keys().PushKey(platform::kKeyEsc);
  EXPECT_TRUE(ShowNewFiles(context_, dir_.path()));
  EXPECT_NE(title.find("VIEWER: NewFiles.Txt"), std::string::npos);
  EXPECT_NE(title.find("NEW FILES LISTING"), std::string::npos);
}

TEST_F(TextViewerTest, LoadingLines) {
  // CRLF, a lone LF and a lone CR each end a line, so "c\r\r" yields "c" and an empty line. The
  // 301 characters from "d" on are cut to 255, and byte 0x1A ends the text. The literal is split
  // after \x1a because the "a" of "after" would otherwise be read as another hex digit.
  test::WriteText(dir_ / "T.TXT", "a\r\nb\nc\r\rd" + std::string(300, 'x') +
                                      "\r\n\x1a"
                                      "after");
  const auto lines = LoadTextLines(dir_ / "t.txt");
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b", "c", "", "d" + std::string(254, 'x')}));
  EXPECT_FALSE(LoadTextLines(dir_ / "none.txt"));
  // No key is queued here: a file that cannot be loaded returns Esc without waiting for input.
  EXPECT_EQ(ViewFile(context_, dir_ / "none.txt", "", false), platform::kKeyEsc);
}

}  // namespace
}  // namespace poread::output
