/*
 * Exercises help from the text of a help file up to the keys a reader presses. The parser and
 * search tests feed strings straight to HelpFile, the open tests go through files in a scratch
 * directory, and the viewer tests run HelpViewer on a headless kit. One small three-topic file
 * serves nearly all of them, so a change to its text shifts expectations in many places. Viewer
 * tests queue their keys before the blocking call and record a frame at each key wait, so frame i,
 * counted from 0, shows the screen just before key i is taken.
 */
#include "platform/kit/help_viewer.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::platform {
namespace {

// Packs the format's special cases together: a comment, blank lines, a CRLF ending, a lower-case
// directive, and doubled # and braces standing for single ones. Topic 10 refers to 20 and 30
// before they are defined, so a parser can judge cross references only once the whole text is
// read.
constexpr std::string_view kSmallFile =
    "POREADHELP1\n"
    "; a comment\n"
    "\n"
    "#TOPIC 10 Reading mail\r\n"
    "#KEYWORDS read, message list\n"
    "Pick a conference, then see {Message list|20} and {Reader keys|30}.\n"
    "##3 is not a directive; {{braces}} stay.\n"
    "\n"
    "\n"
    "#TOPIC 20 Message list\n"
    "#keywords list\n"
    "Up and Down move.  Back to {Reading mail|10}.\n"
    "#TOPIC 30 Reader keys\n"
    "#KEYWORDS keys, reader\n"
    "Space pages down.\n";

// The expectation is not fatal, so after a failed parse the caller still gets f back and its own
// checks fail as well.
HelpFile Parsed(std::string_view text) {
  HelpFile f;
  HelpParseResult r = f.Parse(text);
  EXPECT_TRUE(r.ok) << r.line << ": " << r.message;
  return f;
}

TEST(HelpFileTest, ParsesTopicsKeywordsAndCrossReferences) {
  HelpFile f = Parsed(kSmallFile);
  ASSERT_EQ(f.Topics().size(), 3u);
  const HelpTopic* t = f.Find(10);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->title, "Reading mail");
  // The keyword line is split at commas only, with the space after the comma trimmed, so a keyword
  // may itself hold a space.
  EXPECT_EQ(t->keywords, (std::vector<std::string>{"read", "message list"}));
  ASSERT_EQ(t->lines.size(), 2u);  // trailing blank lines dropped
  // A line is a list of segments, each with the topic it leads to, and 0 marks plain text. That
  // works because 0 can never be a topic number: the parser refuses it.
  const HelpLine expected = {{"Pick a conference, then see ", 0},
                             {"Message list", 20},
                             {" and ", 0},
                             {"Reader keys", 30},
                             {".", 0}};
  EXPECT_EQ(t->lines[0], expected);
  EXPECT_EQ(t->LineText(1), "#3 is not a directive; {braces} stay.");
  EXPECT_EQ(t->LinkWords(), (std::vector<std::string>{"Message list", "Reader keys"}));
  EXPECT_EQ(f.Find(20)->keywords, (std::vector<std::string>{"list"}));
  EXPECT_EQ(f.Find(99), nullptr);
}

TEST(HelpFileTest, FaultsAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"", 0},
      {"HELP\n#TOPIC 1 A\n", 1},
      {"POREADHELP1\nstray text\n#TOPIC 1 A\n", 2},
      {"POREADHELP1\n#TOPIC 0 Zero\n", 2},
      {"POREADHELP1\n#TOPIC 70000 Big\n", 2},
      {"POREADHELP1\n#TOPIC 5\n", 2},
      {"POREADHELP1\n#TOPIC 1 A\n#TOPIC 1 B\n", 3},
      {"POREADHELP1\n#KEYWORDS x\n#TOPIC 1 A\n", 2},
      {"POREADHELP1\n#TOPIC 1 A\n#COLOR 3\n", 3},
      {"POREADHELP1\n#TOPIC 1 A\nsee {B|2}\n", 3},
      {"POREADHELP1\n#TOPIC 1 A\nsee {B 2}\n", 3},
      {"POREADHELP1\n#TOPIC 1 A\nsee {B|1\n", 3},
      {"POREADHELP1\n#TOPIC 1 A\nsee }\n", 3},
      {"POREADHELP1\n; nothing else\n", 0},
  };
  for (const Case& c : cases) {
    HelpFile f;
    HelpParseResult r = f.Parse(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text << " -> " << r.message;
    // A failed parse leaves no topics behind, even where topic 1 was well formed before the fault.
    EXPECT_TRUE(f.Empty());
  }
  HelpFile f;
  std::string long_line = "POREADHELP1\n#TOPIC 1 A\n" + std::string(256, 'x') + "\n";
  EXPECT_EQ(f.Parse(long_line).line, 3);
  EXPECT_EQ(f.Parse("POREADHELP1\n#TOPIC 1 " + std::string(61, 't') + "\n").line, 2);
}

TEST(HelpFileTest, SearchLooksAtTitlesAndKeywordsFirst) {
  HelpFile f = Parsed(kSmallFile);
  auto numbers = [&f](std::string_view q) {
    std::vector<int> n;
    for (const HelpTopic* t : f.Search(q)) n.push_back(t->number);
    return n;
  };
  // Topic 10 matches through its keyword "message list", so part of a keyword is enough. Topic 20
  // matches by title and keyword alike, and is still listed once.
  EXPECT_EQ(numbers("list"), (std::vector<int>{10, 20}));
  // Case does not matter. Topic 10 has "Reader keys" in its text as well but is not expected,
  // because the body text only counts when no title or keyword matches.
  EXPECT_EQ(numbers("READER KEYS"), (std::vector<int>{30}));
  EXPECT_EQ(numbers("pages"), (std::vector<int>{30}));  // only in the text
  EXPECT_TRUE(numbers("nothing like it").empty());
  // A blank query has to find nothing; trimmed to an empty string and used as a plain substring,
  // it would match every topic.
  EXPECT_TRUE(numbers("  ").empty());
  std::vector<std::string> keys;
  for (const HelpKeyword& k : f.KeywordIndex()) keys.push_back(k.keyword);
  // The index is in alphabetical order, not file order: "read" comes first in the file but fourth
  // here.
  EXPECT_EQ(keys, (std::vector<std::string>{"keys", "list", "message list", "read", "reader"}));
}

TEST(HelpTopicForTest, EachKindAddsItsBase) {
  const HelpBases bases{100, 200, 900};
  struct Case {
    HelpScreenKind kind;
    std::uint16_t index;
    std::uint16_t topic;
  };
  // Index 5 on an entry screen becomes 900 + 5 = 905, while 401 there is taken as a full topic
  // number. The viewer adds its base even to 401, giving 1301, and menu numbers pass unchanged
  // whatever their size.
  const Case cases[] = {
      {HelpScreenKind::kPickList, 5, 105},    {HelpScreenKind::kEditor, 5, 205},
      {HelpScreenKind::kMenu, 5, 5},          {HelpScreenKind::kMenu, 401, 401},
      {HelpScreenKind::kEntryScreen, 5, 905}, {HelpScreenKind::kEntryScreen, 401, 401},
      {HelpScreenKind::kViewer, 401, 1301},   {HelpScreenKind::kHelp, 0, 900},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpTopicFor(c.kind, c.index, bases), c.topic)
        << static_cast<int>(c.kind) << "/" << c.index;
  }
}

TEST(HelpOpenTest, ResultCodesAndLines) {
  test::ScratchDir dir;
  HelpViewer viewer;
  HelpOpenResult missing = viewer.Open(dir / "POREAD.HLP");
  EXPECT_EQ(missing.code, kHelpFileNotFound);
  EXPECT_EQ(missing.line, (dir / "POREAD.HLP").string() + " FILE NOT FOUND");
  EXPECT_FALSE(viewer.IsOpen());

  test::WriteText(dir / "bad.hlp", "not a help file\n");
  HelpOpenResult bad = viewer.Open(dir / "bad.hlp");
  EXPECT_EQ(bad.code, kHelpInvalidFormat);
  EXPECT_EQ(bad.line, "Help file has invalid format");
  // The short line is the same for any format fault; the parser's line number is found only in
  // detail.
  EXPECT_NE(bad.detail.find("line 1"), std::string::npos);

  // A directory exists but cannot be read as a help file, so the result is access denied and not
  // file not found. That code has no wording of its own and falls back to the general line with
  // its number.
  HelpOpenResult directory = viewer.Open(dir.path());
  EXPECT_EQ(directory.code, kHelpAccessDenied);
  EXPECT_EQ(directory.line, "Help initialization error 5");

  test::WriteText(dir / "good.hlp", std::string(kSmallFile));
  HelpOpenResult good = viewer.Open(dir / "good.hlp");
  EXPECT_TRUE(good.ok());
  EXPECT_TRUE(good.line.empty());
  EXPECT_TRUE(viewer.IsOpen());
  // A bad file read later keeps the good one.
  EXPECT_FALSE(viewer.Open(dir / "bad.hlp").ok());
  EXPECT_NE(viewer.File().Find(10), nullptr);

  EXPECT_EQ(HelpOpenFailureLine(kHelpNoHeap, "x"), "Insufficient heap space available");
  EXPECT_EQ(HelpOpenFailureLine(100, "x"), "Help initialization error 100");
}

class HelpViewerTest : public ::testing::Test {
 protected:
  // ASSERT macros return from the function and cannot be used in a constructor, so a failed open
  // is only recorded here and the test body still runs.
  HelpViewerTest() {
    test::WriteText(dir_ / "POREAD.HLP", std::string(kSmallFile));
    EXPECT_TRUE(viewer_.Open(dir_ / "POREAD.HLP").ok());
    // The dots give the screen a known background, so a test can tell whether closing a window put
    // back what was beneath it.
    kit().screen().Fill(kit().screen().Bounds(), '.', kAttrNormal);
  }
  Kit& kit() { return hk_.kit(); }
  HeadlessBackend& keys() { return hk_.backend(); }
  // The whole frame as one text, rows joined with newlines.
  static std::string FrameText(HeadlessBackend& b) {
    // Rows count from 1. Joining them with newlines keeps a search from matching text that runs
    // from the end of one row into the next.
    std::string all;
    for (int r = 1; r <= b.FrameRows(); ++r) all += b.RowText(r) + "\n";
    return all;
  }
  // Records the frame at every key wait.
  void RecordFrames() {
    keys().OnPoll([this](HeadlessBackend& b) { frames_.push_back(FrameText(b)); });
  }

  test::ScratchDir dir_;
  HeadlessKit hk_{kRows25};
  HelpViewer viewer_;
  std::vector<std::string> frames_;
};

TEST_F(HelpViewerTest, ShowsATopicAndLeavesTheScreenAsFound) {
  RecordFrames();
  keys().PushKey(kKeyEsc);
  EXPECT_TRUE(viewer_.Show(kit(), 20));
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_NE(frames_[0].find(" Message list "), std::string::npos);
  // The cross reference appears as its words alone, without braces or topic number.
  EXPECT_NE(frames_[0].find("Up and Down move.  Back to Reading mail."), std::string::npos);
  EXPECT_NE(frames_[0].find("Esc:close"), std::string::npos);
  // RowText reads the frame last presented, so the restored screen must be presented before it can
  // be checked.
  kit().Refresh();
  EXPECT_EQ(keys().RowText(10), std::string(80, '.'));
}

TEST_F(HelpViewerTest, ZeroShowsNothingAndUnknownTopicsBeep) {
  EXPECT_TRUE(viewer_.Show(kit(), 0));
  // Number 0 counts as success but must not present even a single frame.
  EXPECT_EQ(keys().Presents(), 0);
  EXPECT_FALSE(viewer_.Show(kit(), 99));
  // The bell reaches the backend with the next refresh, so it has to come before the count is
  // read.
  kit().Refresh();
  EXPECT_EQ(keys().Bells(), 1);
  HelpViewer closed;
  EXPECT_FALSE(closed.Show(kit(), 10));
}

TEST_F(HelpViewerTest, CrossReferencesAreFollowedAndBackspaceReturns) {
  RecordFrames();
  // Tab twice selects "Reader keys", Enter follows it, Backspace comes back, Shift-Tab
  // then goes back to "Message list" and Enter follows that.
  keys().PushKeys({kKeyTab, kKeyTab, kKeyEnter, kKeyBackspace, kKeyShiftTab, kKeyEnter, kKeyEsc});
  viewer_.Show(kit(), 10);
  // One frame for each key. The first Enter is key 2, so its effect shows in frame 3; Backspace is
  // key 3 and shows in frame 4; the second Enter is key 5 and shows in frame 6. Reaching "Message
  // list" with one Shift-Tab relies on Backspace bringing back the selection on "Reader keys".
  ASSERT_EQ(frames_.size(), 7u);
  auto title_in = [this](std::size_t i, const char* title) {
    return frames_[i].find(title) != std::string::npos;
  };
  EXPECT_TRUE(title_in(2, " Reading mail "));
  EXPECT_TRUE(title_in(3, " Reader keys "));
  EXPECT_TRUE(title_in(4, " Reading mail "));
  EXPECT_TRUE(title_in(6, " Message list "));
}

TEST_F(HelpViewerTest, SelectedCrossReferenceIsMarked) {
  HelpColours colours;
  viewer_.SetColours(colours);
  std::vector<Attr> attrs;
  keys().OnPoll([&](HeadlessBackend& b) {
    // Find "Message list" on the text row and note its attribute.
    for (int r = 1; r <= 25; ++r) {
      const std::string row = b.RowText(r);
      const std::size_t at = row.find("see Message list");
      if (at != std::string::npos) {
        // at counts from 0 and screen columns from 1. "Message" starts 4 characters after "see",
        // so its first letter is in column at + 5, and at + 1 is the plain "s" of "see".
        attrs.push_back(b.At(r, static_cast<int>(at) + 5).attr);
        attrs.push_back(b.At(r, static_cast<int>(at) + 1).attr);
      }
    }
  });
  keys().PushKeys({kKeyTab, kKeyEsc});
  viewer_.Show(kit(), 10);
  // Two key waits note two attributes each. Entries 0 and 1 are from before Tab, with no reference
  // selected; 2 and 3 are from after it, when "Message list" is the selected one.
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0], colours.link);
  EXPECT_EQ(attrs[1], colours.text);
  EXPECT_EQ(attrs[2], colours.selected);
}

TEST_F(HelpViewerTest, TopicIndexListsEveryTopic) {
  RecordFrames();
  // Down to the second topic, Enter shows it, Esc back to the list, Esc leaves.
  keys().PushKeys({kKeyDown, kKeyEnter, kKeyEsc, kKeyEsc});
  EXPECT_TRUE(viewer_.Contents(kit()));
  ASSERT_GE(frames_.size(), 3u);
  EXPECT_NE(frames_[0].find(" Topics "), std::string::npos);
  for (const char* title : {"Reading mail", "Message list", "Reader keys"}) {
    EXPECT_NE(frames_[0].find(title), std::string::npos) << title;
  }
  // Frame 0 is the list, frame 1 follows Down, and frame 2 follows Enter with topic 20 open.
  EXPECT_NE(frames_[2].find("Up and Down move."), std::string::npos);
}

TEST_F(HelpViewerTest, F1InsideTheViewerOpensTheIndex) {
  RecordFrames();
  // F1 replaces the topic with the index, End goes to the last topic and Enter shows it. One Esc
  // then ends the whole call, unlike Contents, where Esc on a topic returns to the list.
  keys().PushKeys({kKeyF1, kKeyEnd, kKeyEnter, kKeyEsc});
  viewer_.Show(kit(), 20);
  ASSERT_EQ(frames_.size(), 4u);
  EXPECT_NE(frames_[1].find(" Topics "), std::string::npos);
  EXPECT_NE(frames_[3].find("Space pages down."), std::string::npos);
}

TEST_F(HelpViewerTest, KeywordSearchFindsATopic) {
  RecordFrames();
  keys().PushText("pages\r");
  keys().PushKey(kKeyEsc);
  EXPECT_TRUE(viewer_.Search(kit()));
  ASSERT_EQ(frames_.size(), 7u);  // six letters typed, then the topic
  EXPECT_NE(frames_[6].find(" Reader keys "), std::string::npos);

  // Several topics found: a list of them.
  frames_.clear();
  // "list" and its Enter take frames 0 to 4, so the list of topics is frame 5. Down and Enter are
  // keys 5 and 6, which puts topic 20 in frame 7. Clearing frames_ first is what lets these
  // numbers start from 0 again.
  keys().PushText("list\r");
  keys().PushKeys({kKeyDown, kKeyEnter, kKeyEsc, kKeyEsc});
  viewer_.Search(kit());
  EXPECT_NE(frames_[5].find(" Topics "), std::string::npos);
  EXPECT_NE(frames_[7].find("Up and Down move."), std::string::npos);

  // Nothing found: a notice.
  frames_.clear();
  keys().PushText("zebra\r");
  keys().PushKey(kKeyEsc);
  viewer_.Search(kit());
  EXPECT_NE(frames_.back().find("No help topic matches \"zebra\"."), std::string::npos);
}

TEST_F(HelpViewerTest, SpeechUsesTheTallWindowAndSpeaksTheLines) {
  std::vector<std::string> spoken;
  viewer_.SetSpeech(true, [&](std::string_view s) { spoken.emplace_back(s); });
  RecordFrames();
  keys().PushKeys({kKeyTab, kKeyEsc});
  viewer_.Show(kit(), 10);
  // The text is spoken line by line with references as plain words, then one sentence names the
  // references, and Tab adds the one it selects. The title is not spoken.
  const std::vector<std::string> expected = {
      "Pick a conference, then see Message list and Reader keys.",
      "#3 is not a directive; {braces} stay.",
      "Key words Available beginning with, Message list, Reader keys",
      "Message list",
  };
  EXPECT_EQ(spoken, expected);
  // The window's frame covers rows 1 to 24 and columns 1 to 79.
  EXPECT_EQ(keys().At(1, 1).ch, 0xDA);
  // No Refresh follows Show, so the backend still holds the last frame with the window open.
  EXPECT_EQ(keys().At(24, 79).ch, 0xD9);
}

TEST_F(HelpViewerTest, RequestsUseTheBases) {
  RecordFrames();
  keys().PushKeys({kKeyEsc, kKeyEsc});
  // The hook carries base 10, so index 10 means topic 20. The menu request after it takes 30 as it
  // is; with the base added it would ask for topic 40, which does not exist.
  auto entry_help = viewer_.Hook(kit(), HelpScreenKind::kEntryScreen, 10);
  entry_help(10);  // topic 20
  viewer_.Request(kit(), HelpScreenKind::kMenu, 30);
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_NE(frames_[0].find(" Message list "), std::string::npos);
  EXPECT_NE(frames_[1].find(" Reader keys "), std::string::npos);
  // The hook's base is still the current one after the menu request.
  EXPECT_EQ(viewer_.Bases().current, 10);
}

}  // namespace
}  // namespace poread::platform
