/*
 * Drives the bulletin display and the bulletin list from queued keys and compares the frames
 * recorded at each wait. Automatic bulletins are looked up by name, paged by marker lines, and
 * closed by a key prompt unless the file ended its own paging. The list screen opens entries in
 * the viewer, where the plus and minus keys move between neighbours. The remaining tests cover
 * list parsing, list height and the desktop markers. RecordScreens must run before the call under
 * test, because frames_ is filled only while that call waits.
 */
#include "output/bulletins/bulletins.h"

#include <gtest/gtest.h>

#include "config/hot_keys/screen_image.h"
#include "output/viewer_fixture.h"

namespace poread::output {
namespace {

using platform::Cell;
using platform::Key;

class BulletinsTest : public ViewerFixture {
 protected:
  /// Records the whole frame (rows 1 to 25) at every wait.
  void RecordScreens() {
    // Each 80-column row is followed by a line feed, so a row takes 81 characters. Row r, column c
    // therefore starts at 81 * (r - 1) + (c - 1), the arithmetic behind the offsets used below.
    keys().OnPoll([this](platform::HeadlessBackend& b) {
      std::string frame;
      for (int r = 1; r <= b.FrameRows(); ++r) frame += b.RowText(r) + "\n";
      frames_.push_back(frame);
    });
  }
  static bool Has(const std::string& frame, std::string_view text) {
    return frame.find(text) != std::string::npos;
  }
};

TEST_F(BulletinsTest, PageMarkers) {
  struct Case {
    std::string line;
    PageMarker marker;
  };
  // A marker must be the whole line. Case and surrounding blanks do not matter, but text after it,
  // as in "[PAGE] next", makes it an ordinary line.
  const Case cases[] = {
      {"[MORE]", PageMarker::kMore},     {"@MORE@", PageMarker::kMore},
      {"  [more]  ", PageMarker::kMore}, {"[PAUSE]", PageMarker::kPause},
      {"@WAIT@", PageMarker::kPause},    {"[PAGE]", PageMarker::kPage},
      {"[BEEP]", PageMarker::kBeep},     {"[PAGE] next", PageMarker::kNone},
      {"", PageMarker::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(PageMarkerOf(c.line), c.marker) << c.line;
}

TEST_F(BulletinsTest, AutoBulletinsPageClearAndKeyPrompts) {
  test::WriteText(dir_ / "WELCOME", "Screen one\r\n[PAGE]\r\nScreen two\r\n[BEEP]\r\n");
  test::WriteText(dir_ / "news.txt", "\x1b[1;33mNews of the day\r\n");
  RecordScreens();
  // Names are trimmed and matched without regard to case, and a DOS path is reduced to its last
  // part. The empty and the missing name are skipped without a prompt, which is why two keys are
  // enough.
  const std::vector<std::string> names = {"  welcome", "", "MISSING", "C:\\PCB\\NEWS.TXT"};
  keys().PushKeys({platform::kKeyEnter, platform::kKeyEnter});
  // The result counts the files shown, not the names given: 2 of 4.
  EXPECT_EQ(ShowAutoBulletins(context_, dir_.path(), names), 2);
  ASSERT_EQ(frames_.size(), 2u);
  // After the first file: the page marker cleared the window, the key prompt stands on
  // the row above the status row.
  EXPECT_FALSE(Has(frames_[0], "Screen one"));
  EXPECT_EQ(frames_[0].substr(0, 10), "Screen two");
  // Offset 81 * 23 is the start of row 24.
  EXPECT_TRUE(Has(frames_[0].substr(81 * 23), "Press any key"));
  // The colour sequence in front of the text is consumed and does not show up as characters.
  EXPECT_EQ(frames_[1].substr(0, 15), "News of the day");
  kit().Refresh();
  // One [BEEP] line gives one bell; the page marker and the prompts add none.
  EXPECT_EQ(keys().Bells(), 1);
  // The display must take down its own window, or the caller's screen would stay covered.
  EXPECT_EQ(kit().windows().Depth(), 0);
}

TEST_F(BulletinsTest, NoAtTheContinuePromptEndsTheFileEscAtTheKeyPromptEndsTheSequence) {
  // Forty lines do not fit in the 23 text rows, which forces the continue prompt; the two-line
  // files get just the key prompt.
  Lines("FIRST", 40);
  Lines("SECOND", 2);
  Lines("THIRD", 2);
  RecordScreens();
  const std::vector<std::string> names = {"FIRST", "SECOND", "THIRD"};
  keys().PushKeys(
      {platform::CharKey('x'), platform::CharKey('f'), platform::CharKey('n'), platform::kKeyEsc});
  // FIRST counts although it was cut short, and so does SECOND, where Esc was pressed. THIRD is
  // never opened.
  EXPECT_EQ(ShowAutoBulletins(context_, dir_.path(), names), 2);
  // One frame per key: the prompt before x, before F and before N, then the key prompt of SECOND
  // before Esc.
  ASSERT_EQ(frames_.size(), 4u);
  // 23 lines, then the continue prompt; x beeps, F keeps waiting, N ends FIRST.
  EXPECT_TRUE(Has(frames_[0], "line 23"));
  EXPECT_FALSE(Has(frames_[0], "line 24"));
  EXPECT_TRUE(Has(frames_[0], "More? Enter or Y goes on"));
  EXPECT_EQ(frames_[3].substr(0, 6), "line 1");  // SECOND, then Esc at its key prompt
  EXPECT_TRUE(Has(frames_[3], "Press any key"));
  kit().Refresh();
  // The single bell belongs to x; F is accepted silently.
  EXPECT_EQ(keys().Bells(), 1);
}

TEST_F(BulletinsTest, ContinuePromptGoesOnWithYesAndPauseWaits) {
  test::WriteText(dir_ / "B1", "one\r\n[MORE]\r\ntwo\r\n@WAIT@\r\nthree\r\n");
  RecordScreens();
  // Three keys are queued for two prompts, so that the leftover key can be counted at the end.
  keys().PushKeys({platform::CharKey('y'), platform::kKeyEnter, platform::kKeyEnter});
  const std::vector<std::string> names = {"B1"};
  EXPECT_EQ(ShowAutoBulletins(context_, dir_.path(), names), 1);
  // Two prompts inside the file, so none after it.
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_TRUE(Has(frames_[0], "More?"));
  EXPECT_TRUE(Has(frames_[1], "Press any key"));
  EXPECT_TRUE(Has(frames_[1], "two"));
  // The second Enter is still waiting, which proves that no closing prompt asked for it.
  EXPECT_EQ(keys().Pending(), 1u);
}

TEST_F(BulletinsTest, ScreenImageBulletin) {
  platform::Screen picture(platform::kRows25);
  // The word is put at row 3, column 5, and the saved rectangle covers just its seven cells,
  // columns 5 to 11.
  picture.Write({3, 5}, "PICTURE", 0x4E);
  test::WriteBytes(dir_ / "WELCOME.BSV",
                   config::WindowImageBytes(picture, platform::ScreenRect{3, 5, 3, 11}));
  // A text file of the same base name stands beside the image and must not be taken in its place.
  test::WriteText(dir_ / "WELCOME.TXT", "not this\r\n");
  RecordScreens();
  keys().PushKey(platform::kKeyEnter);
  const std::vector<std::string> names = {"WELCOME.BSV"};
  EXPECT_EQ(ShowAutoBulletins(context_, dir_.path(), names), 1);
  ASSERT_EQ(frames_.size(), 1u);
  // 81 * 2 + 4 is row 3, column 5: the image returns to the position it was saved from.
  EXPECT_EQ(frames_[0].substr(81 * 2 + 4, 7), "PICTURE");
  EXPECT_TRUE(Has(frames_[0], "Press any key"));
}

TEST_F(BulletinsTest, BulletinListFiles) {
  EXPECT_TRUE(ReadBulletinList(dir_.path()).empty());
  // Each line of this list is a bare name, which then serves as the line, the file and the title.
  test::WriteText(dir_ / "BULLETIN.LST", "BLT-1\r\nBLT-2\r\n");
  EXPECT_EQ(ReadBulletinList(dir_.path()),
            (std::vector<BulletinEntry>{{"BLT-1", "BLT-1", "BLT-1"}, {"BLT-2", "BLT-2", "BLT-2"}}));
  EXPECT_EQ(FindDesktopMarkers(dir_.path()), (DesktopMarkers{false, true}));
  // A door's own list wins.
  test::WriteText(dir_ / "Bulletins.Lst", "  NEWS.TXT   System news  \r\n\r\nRULES\n");
  // The whole trimmed line is kept as the entry's text, the first word is the file and the rest
  // the title. A line without a title reuses the name, and empty lines are skipped.
  EXPECT_EQ(ReadBulletinList(dir_.path()),
            (std::vector<BulletinEntry>{{"NEWS.TXT   System news", "NEWS.TXT", "System news"},
                                        {"RULES", "RULES", "RULES"}}));
  // ... unless it is empty.
  test::WriteText(dir_ / "Bulletins.Lst", "\r\n");
  // A list with no entries falls back to the two names in BULLETIN.LST.
  EXPECT_EQ(ReadBulletinList(dir_.path()).size(), 2u);
}

// With forty entries the height is capped by the screen, 15 rows on a 25-row screen; four entries
// need no more than four rows.
TEST_F(BulletinsTest, BulletinListHeights) {
  EXPECT_EQ(BulletinListHeight(25, 40), 15);
  EXPECT_EQ(BulletinListHeight(43, 40), 30);
  EXPECT_EQ(BulletinListHeight(50, 40), 38);
  EXPECT_EQ(BulletinListHeight(25, 4), 4);
}

TEST_F(BulletinsTest, BulletinListWithTheViewersGreyKeys) {
  RecordScreens();
  // The notice for a missing list takes one key, and the call then returns false.
  keys().PushKey(platform::kKeyEsc);
  EXPECT_FALSE(RunBulletinList(context_, dir_.path(), platform::PickColours{}));
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_TRUE(Has(frames_[0], "This packet has no bulletin list."));

  test::WriteText(dir_ / "bulletins.lst", "blt-1 First\r\nBLT-2 Second\r\nBLT-3 Third\r\n");
  for (const char* name : {"BLT-1", "BLT-2", "BLT-3"}) Lines(name, 2);
  // Drops the notice frame, so that the indexes below start at the list screen.
  frames_.clear();
  // Pick the first; + + shows the second and third; - goes back; Esc returns to the list
  // (the bar on the second); Esc ends.
  keys().PushKeys({platform::kKeyEnter, platform::CharKey('+'), platform::kKeyGreyPlus,
                   platform::kKeyGreyMinus, platform::kKeyEsc, platform::kKeyEsc});
  EXPECT_TRUE(RunBulletinList(context_, dir_.path(), platform::PickColours{}));
  // Six keys, six frames: list, BLT-1, BLT-2, BLT-3, back to BLT-2, list again. Both forms of the
  // plus key move forward.
  ASSERT_EQ(frames_.size(), 6u);
  EXPECT_TRUE(Has(frames_[0], "[ Bulletins ]"));
  EXPECT_TRUE(Has(frames_[1], "VIEWER: BLT-1") && Has(frames_[1], "First"));
  EXPECT_TRUE(Has(frames_[1], "+ Next"));
  EXPECT_TRUE(Has(frames_[2], "VIEWER: BLT-2") && Has(frames_[2], "Second"));
  EXPECT_TRUE(Has(frames_[3], "VIEWER: BLT-3"));
  EXPECT_FALSE(Has(frames_[3], "+ Next"));  // nothing after the last
  EXPECT_TRUE(Has(frames_[4], "VIEWER: BLT-2"));
  EXPECT_TRUE(Has(frames_[5], "[ Bulletins ]"));
}

TEST_F(BulletinsTest, DesktopMarkers) {
  EXPECT_EQ(FindDesktopMarkers(dir_.path()), (DesktopMarkers{false, false}));
  Lines("newfiles.bw", 1);
  EXPECT_EQ(FindDesktopMarkers(dir_.path()), (DesktopMarkers{true, false}));
  Lines("BULLETIN.LST", 1);
  const DesktopMarkers both = FindDesktopMarkers(dir_.path());
  EXPECT_EQ(both, (DesktopMarkers{true, true}));

  platform::Screen& screen = kit().screen();
  DrawDesktopMarkers(screen, colours_, DesktopMarkers{true, false}, platform::FrameChars::Single());
  EXPECT_EQ(screen.RowText(21).substr(0, 17), "\xB3NEW FILES LIST\xB3 ");
  // Column 20 is where the bulletins box would begin; it stays blank because only flagged markers
  // are drawn.
  EXPECT_EQ(screen.At({21, 20}), (Cell{' ', platform::kAttrNormal}));  // no bulletins marker

  DrawDesktopMarkers(screen, colours_, both, platform::FrameChars::Ascii());
  // The boxes take columns 1 to 16 and 20 to 34 with three blank columns between them, 34 in all.
  EXPECT_EQ(screen.RowText(20).substr(0, 34), "+---ALT-F10----+   +---ALT-F9----+");
  EXPECT_EQ(screen.RowText(21).substr(0, 34), "|NEW FILES LIST|   |NEW BULLETINS|");
  EXPECT_EQ(screen.RowText(22).substr(0, 34), "+--------------+   +-------------+");
  EXPECT_EQ(screen.At({21, 2}).attr, colours_.Get(config::kNewFilesMarkerColour));
  EXPECT_EQ(screen.At({21, 21}).attr, colours_.Get(config::kBulletinsMarkerColour));
  // Both boxes stand from the fifth to the third row above the last row number: 45 to 47 on 50
  // rows, 20 to 22 on 25.
  EXPECT_EQ(NewFilesMarkerRect(50), (platform::ScreenRect{45, 1, 47, 16}));
  EXPECT_EQ(BulletinsMarkerRect(50), (platform::ScreenRect{45, 20, 47, 34}));
}

}  // namespace
}  // namespace poread::output
