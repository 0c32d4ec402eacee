/*
 * Feeds dot-command script lines to a ScriptDisplay on a headless screen and checks what it draws,
 * sounds, waits for and switches. The fixture's Offer passes lines in order and collects the
 * answers: true when the display took the line, false when it is left to the reader. Effects are
 * then read back from the screen cells, the window stack, the shared flags or the recorded delays.
 * Open windows, colours and cursor carry over from one line to the next, so the order of lines
 * within a test matters.
 */
#include "config/scripts/script_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"

namespace poread::config {
namespace {

namespace pf = platform;

class ScriptWindowsTest : public ::testing::Test {
 protected:
  ScriptWindowsTest() : display_(hk_.kit(), config_, run_, Shared()) {
    hk_.kit().screen().Resize(pf::kRows25);
    config_.Set(kPondraMusicPlayerOn, true);
    config_.Set(kStandardBellOn, true);
    // Delays are recorded instead of slept, so the sound tests run at once and can check each
    // length.
    display_.SetDelay([this](int ms) { delays_.push_back(ms); });
  }

  // The display gets pointers to the fixture's own fields, so a test can reset a flag before a
  // line and read it straight after.
  ScriptShared Shared() { return ScriptShared{&keep_, &ansi_, &form_pending_, &form_name_}; }

  // Offers each line; the answers in order.
  std::vector<bool> Offer(const std::vector<std::string>& lines) {
    std::vector<bool> consumed;
    for (const std::string& line : lines) consumed.push_back(display_.Offer(line));
    return consumed;
  }
  pf::Cell At(int row, int col) { return hk_.kit().screen().At(pf::ScreenPos{row, col}); }
  // Screen columns count from 1 but the string from 0, so column 11 is index 10 in the checks
  // below.
  std::string Row(int row) { return hk_.kit().screen().RowText(row); }

  pf::HeadlessKit hk_;
  ConfigRecord config_;
  ScriptRunState run_;
  bool keep_ = false, ansi_ = false, form_pending_ = false;
  std::string form_name_;
  std::vector<int> delays_;
  // Declared last because its constructor takes the members above: they are initialised before it
  // and destroyed after it.
  ScriptDisplay display_;
};

TEST(ScriptNumbersTest, PiecesAreNumbersOrColourNames) {
  struct Case {
    std::string text;
    std::vector<std::int32_t> numbers;
  };
  // Spaces and commas separate in any mix, and names match in any case. A piece that is not wholly
  // a number, or too big for 32 bits, still takes its slot as 0. Pieces after the tenth are
  // dropped.
  const std::vector<Case> cases = {
      {" 1, 5 ,80   25 ", {1, 5, 80, 25}},
      {"yellow,BLUE", {14, 1}},
      {"black white", {0, 15}},
      {"LightMagen blink darkgray", {13, 16, 8}},
      {"12abc -3 +4 99999999999", {0, -3, 4, 0}},
      {"", {}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    ScriptRunState run;
    ReadScriptNumbers(c.text, run);
    ASSERT_EQ(run.count, static_cast<int>(c.numbers.size())) << c.text;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      EXPECT_EQ(run.numbers[i], c.numbers[i]) << c.text << " slot " << i + 1;
    }
  }
}

TEST_F(ScriptWindowsTest, MakeDrawsAFramedWindowAndTakesTheTextLines) {
  // .TITLE comes first because .MAK uses the title when it opens the window. The numbers are left,
  // top, right, bottom, while ScreenRect is top, left, bottom, right. Frame rows 5 and 9 leave
  // rows 6 to 8 for text, and the empty line uses up row 7.
  EXPECT_EQ(Offer({".TITLE  Hello ", ".MAK 10 5 40 9", "First line", "", "Third"}),
            (std::vector<bool>{true, true, true, true, true}));
  ASSERT_EQ(display_.Depth(), 1);
  const pf::Window* window = hk_.kit().windows().Top();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Outer(), (pf::ScreenRect{5, 10, 9, 40}));
  EXPECT_EQ(window->Title(), " Hello ");
  // Default colours: white on blue inside, white on black frame, yellow on blue title.
  EXPECT_EQ(window->Colors().window, 0x1F);
  EXPECT_EQ(At(5, 10).ch, 0xDA);
  EXPECT_EQ(At(5, 10).attr, 0x0F);
  EXPECT_EQ(Row(6).substr(10, 10), "First line");
  EXPECT_EQ(At(6, 11).attr, 0x1F);
  EXPECT_EQ(Row(8).substr(10, 5), "Third");

  // The last text row is full: the window scrolls.
  Offer({"Fourth", "Fifth"});
  EXPECT_EQ(Row(6).substr(10, 5), "Third");
  EXPECT_EQ(Row(7).substr(10, 6), "Fourth");
  // The trailing blank shows that scrolling clears the bottom row; otherwise the "h" of "Fourth"
  // would remain after "Fifth".
  EXPECT_EQ(Row(8).substr(10, 6), "Fifth ");
  EXPECT_EQ(At(9, 11).ch, 0xC4);
}

TEST_F(ScriptWindowsTest, CornersOutOfRangeAreCorrectedAndNamedInTheTitle) {
  struct Case {
    std::string line;
    pf::ScreenRect outer;
    std::string title;
  };
  // A bad left or top becomes 1, a bad right 80 and a bad bottom 25. In the third case right 10
  // lies before left 20, so it becomes 80. The title names one corner only: the first case has
  // three bad numbers and shows Y2.
  const std::vector<Case> cases = {
      {".MAK 0 5 90 30", {5, 1, 25, 80}, " Error with Y2 "},
      {".MAK 0,5,70,20", {5, 1, 20, 70}, " Error with X1 "},
      {".MAK 20 3 10 8", {3, 20, 8, 80}, " Error with X3 "},
      {".MAK 2 -7 9 8", {1, 2, 8, 9}, " Error with Y1 "},
      {".mak 1 1 80 25", {1, 1, 25, 80}, " Pondra Windows "},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(display_.Offer(c.line));
    ASSERT_NE(hk_.kit().windows().Top(), nullptr) << c.line;
    EXPECT_EQ(hk_.kit().windows().Top()->Outer(), c.outer) << c.line;
    EXPECT_EQ(hk_.kit().windows().Top()->Title(), c.title) << c.line;
    display_.CloseAll();
  }
  EXPECT_EQ(run_.title, " Pondra Windows ");
}

TEST_F(ScriptWindowsTest, MakeWithTooFewNumbersOrTooDeepIsNotAWindow) {
  // Too few numbers still consume the line, though no window opens; at the depth limit the line is
  // declined instead.
  EXPECT_TRUE(display_.Offer(".MAK 1 2 3"));
  EXPECT_TRUE(display_.Offer(".MAK"));
  EXPECT_EQ(display_.Depth(), 0);
  for (int i = 0; i < kMaxScriptWindows; ++i) {
    EXPECT_TRUE(display_.Offer(".MAK " + std::to_string(i + 1) + " 1 60 20"));
  }
  EXPECT_EQ(display_.Depth(), kMaxScriptWindows);
  EXPECT_FALSE(display_.Offer(".MAK 1 1 20 20"));
  EXPECT_EQ(display_.Depth(), kMaxScriptWindows);
}

TEST_F(ScriptWindowsTest, RemoveErasesTheTopWindowAndLaterLinesAreTheReaders) {
  const std::string before = Row(6);
  Offer({".MAK 5 5 30 10", ".MAK 10 6 40 12", "inner"});
  EXPECT_EQ(display_.Depth(), 2);
  // The second window's top frame covered row 6. Removing it brings the outer window back with its
  // own cursor, still on its first text row because "inner" went to the other window.
  EXPECT_EQ(Offer({".REM", "outer text"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(Row(6).substr(5, 10), "outer text");
  EXPECT_EQ(Offer({".REM", "after", ".REM", ""}), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(display_.Depth(), 0);
  EXPECT_EQ(Row(6), before);
}

TEST_F(ScriptWindowsTest, ColourClearAndMove) {
  Offer({".MAK 10 5 40 9", ".COLOR YELLOW BLUE", "gold"});
  // The attribute is text colour plus 16 times background: yellow 14 + 16 * blue 1 = 30, and black
  // on white is 0 + 16 * 15 = 240.
  EXPECT_EQ(display_.TextAttr(), 30);
  EXPECT_EQ(At(6, 11).attr, 30);
  Offer({".color black white"});
  EXPECT_EQ(display_.TextAttr(), 240);
  // Without numbers the colour stays as it was.
  Offer({".COLOR"});
  EXPECT_EQ(display_.TextAttr(), 240);

  // .CLEAR also sends the cursor home, so "again" lands on row 6, where "gold" was.
  Offer({".CLEAR", "again"});
  EXPECT_EQ(Row(6).substr(10, 5), "again");
  EXPECT_EQ(At(6, 11).attr, 240);

  // Columns come first, then rows: left 10 + 5 = 15, top 5 + 2 = 7. The size and the text are
  // kept.
  Offer({".MOVE 5 2"});
  EXPECT_EQ(hk_.kit().windows().Top()->Outer(), (pf::ScreenRect{7, 15, 11, 45}));
  EXPECT_EQ(Row(8).substr(15, 5), "again");
  EXPECT_EQ(At(7, 15).ch, 0xDA);
  EXPECT_EQ(Row(6).substr(10, 5), "     ");
  // Moves past the screen's edge stop at it; the next line goes on below "again".
  Offer({".MOVE 500 -500", "next"});
  EXPECT_EQ(hk_.kit().windows().Top()->Outer(), (pf::ScreenRect{1, 50, 5, 80}));
  EXPECT_EQ(Row(2).substr(50, 5), "again");
  EXPECT_EQ(Row(3).substr(50, 4), "next");
}

TEST_F(ScriptWindowsTest, SwitchesSharedWithTheReader) {
  struct Case {
    std::string line;
    bool keep, ansi, pending;
    std::string form;
  };
  // The command word matches in any case, but its argument must be exactly ON. The [ansiart] line
  // works without a leading dot.
  const std::vector<Case> cases = {
      {".POWIN ON", true, false, false, ""},
      {".POWIN on", false, false, false, ""},
      {".ANSI ON", false, true, false, ""},
      {".ANSI on", false, false, false, ""},
      {"[ansiart] by someone", false, true, false, ""},
      {".PFORM   Fill in the survey?", false, false, true, "Fill in the survey?"},
      {".pform", false, false, true, ""},
  };
  for (const Case& c : cases) {
    keep_ = ansi_ = form_pending_ = false;
    // The stale name shows that .pform without text empties it rather than leaving the last one.
    form_name_ = "old";
    EXPECT_TRUE(display_.Offer(c.line)) << c.line;
    EXPECT_EQ(keep_, c.keep) << c.line;
    EXPECT_EQ(ansi_, c.ansi) << c.line;
    EXPECT_EQ(form_pending_, c.pending) << c.line;
    if (c.pending) {
      EXPECT_EQ(form_name_, c.form) << c.line;
    }
  }
  // With this setting the command is still consumed, so the reader does not show it, but it
  // changes nothing.
  config_.Set(kSkipMailDotCommands, true);
  EXPECT_TRUE(display_.Offer(".POWIN ON"));
  EXPECT_FALSE(keep_);
}

TEST_F(ScriptWindowsTest, SoundsFollowTheSettings) {
  // The numbers are pitch, length and an optional repeat count, with one delay per repeat. The
  // tone stays on until .NOSOUND.
  EXPECT_TRUE(display_.Offer(".sound 440 100"));
  EXPECT_EQ(hk_.kit().screen().ToneHertz(), 440);
  EXPECT_EQ(delays_, std::vector<int>{100});
  EXPECT_TRUE(display_.Offer(".SOUND 300 50 3"));
  EXPECT_EQ(delays_, (std::vector<int>{100, 50, 50, 50}));
  delays_.clear();
  // Length and repeat count are both capped, so a script cannot hold the reader up for long.
  EXPECT_TRUE(display_.Offer(".SOUND 300 99999999 99999999"));
  EXPECT_EQ(delays_.size(), static_cast<std::size_t>(kMaxToneRepeats));
  EXPECT_EQ(delays_.front(), kMaxToneMs);
  EXPECT_TRUE(display_.Offer(".NOSOUND"));
  EXPECT_EQ(hk_.kit().screen().ToneHertz(), 0);

  // Taking the bells resets their count, so the next check sees only the one from .BEEP.
  hk_.kit().screen().TakeBells();
  EXPECT_TRUE(display_.Offer(".BEEP"));
  EXPECT_EQ(hk_.kit().screen().TakeBells(), 1);
  config_.Set(kStandardBellOn, false);
  EXPECT_TRUE(display_.Offer(".BEEP"));
  EXPECT_TRUE(display_.Offer(".ALARM"));
  EXPECT_TRUE(display_.Offer(".SIREN"));
  EXPECT_EQ(hk_.kit().screen().TakeBells(), 0);
  config_.Set(kStandardBellOn, true);
  config_.Set(kPondraMusicPlayerOn, false);
  delays_.clear();
  EXPECT_TRUE(display_.Offer(".SOUND 440 100"));
  EXPECT_TRUE(display_.Offer(".ALARM"));
  EXPECT_EQ(hk_.kit().screen().ToneHertz(), 0);
  EXPECT_TRUE(delays_.empty());
}

TEST_F(ScriptWindowsTest, MessageWindowAndPauseWaitForAKey) {
  std::vector<std::string> seen;
  // The window is gone by the time Offer returns, so its text can only be caught from inside the
  // wait, at a poll.
  hk_.backend().OnPoll([&](pf::HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) {
      if (b.RowText(row).find("Welcome aboard") != std::string::npos) seen.push_back("win");
    }
  });
  // Queued beforehand because Offer does not return until it has a key.
  hk_.backend().PushKey(pf::kKeyEnter);
  EXPECT_TRUE(display_.Offer(".WIN   Welcome aboard  "));
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(hk_.kit().windows().Depth(), 0);
  EXPECT_EQ(hk_.backend().Pending(), 0U);

  // A timed pause runs out without a key; an untimed one takes the key.
  hk_.backend().PushIdle(30);
  hk_.backend().PushKey('x');
  EXPECT_TRUE(display_.Offer(".PAUSE 500"));
  EXPECT_GT(hk_.backend().Pending(), 0U);
  // Drains the leftover key so that the untimed pause meets only "y"; the bound keeps a failure
  // from looping forever.
  for (int i = 0; i < 100 && hk_.backend().Pending() > 0; ++i) hk_.kit().PollKey();
  hk_.backend().PushKey('y');
  EXPECT_TRUE(display_.Offer(".PAUSE"));
  EXPECT_EQ(hk_.backend().Pending(), 0U);
}

TEST_F(ScriptWindowsTest, OtherLinesAreDeclinedAndOpenWindowsCloseAtTheEnd) {
  const std::vector<pf::Cell> before = hk_.kit().screen().Cells();
  // With no window open, even .REM is declined, as are unknown commands and a lone dot.
  EXPECT_EQ(Offer({"", "plain text", ".FOO bar", ".", ".REM"}),
            (std::vector<bool>{false, false, false, false, false}));
  // An unterminated script: the windows go when the display ends.
  Offer({".MAK 1 1 80 25", ".MAK 5 5 20 20", ".POWIN ON", "text"});
  EXPECT_TRUE(keep_);
  // CloseAll also switches the keep flag off and puts back the cells under both windows.
  display_.CloseAll();
  EXPECT_EQ(display_.Depth(), 0);
  EXPECT_FALSE(keep_);
  EXPECT_EQ(hk_.kit().windows().Depth(), 0);
  EXPECT_EQ(hk_.kit().screen().Cells(), before);
  EXPECT_FALSE(display_.Offer("after"));
}

}  // namespace
}  // namespace poread::config
