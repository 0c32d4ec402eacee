#include "config/editors/message_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "session/services/problem_ids.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

using platform::HeadlessBackend;
using platform::Key;
using platform::ScreenRect;

// Problem reports as they would be shown: the window titles and the notices.
class RecordingView : public session::ReportView {
 public:
  // Notices and window titles share one list in the order shown. Body lines are dropped, so a
  // problem number is looked for in a title or notice.
  void Notice(const std::string& text, int) override { shown.push_back(text); }
  void Open(const session::ReportWindow& window) override { shown.push_back(window.title); }
  void Line(int, const std::string&) override {}
  // Returns at once, so a report uses up none of the queued keys.
  void WaitKey() override {}
  void ClearBody() override {}
  void Close() override {}
  void Speak(const std::string&) override {}
  std::vector<std::string> shown;
};

// Every frame the screen waits on, as text rows, so a test can look at a screen that
// came and went (the abandon question, a message).
struct FrameLog {
  // The hook captures this object's address, so a FrameLog must stay where it was built; a copy
  // would not receive the frames.
  explicit FrameLog(HeadlessBackend& backend) {
    backend.OnPoll([this](HeadlessBackend& b) {
      std::string frame;
      // The line break after each row means that a text can be found only if it lies within one
      // row.
      for (int row = 1; row <= b.FrameRows(); ++row) frame += b.RowText(row) + "\n";
      frames.push_back(frame);
    });
  }
  // Searches all frames since the fixture was built, so a hit does not tell which edit showed the
  // text. Tests with several edits look for different texts.
  bool Saw(const std::string& text) const {
    for (const std::string& f : frames) {
      if (f.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> frames;
};

// The member order matters: hk_ must be built before frames_, which hooks into its backend. The
// environment points at the other members, so a test can change config_ or run_result_ and the
// next call sees it.
class MessageEditorTest : public ::testing::Test {
 protected:
  MessageEditorTest() : hk_(platform::kRows50), frames_(hk_.backend()) {
    env_.kit = &hk_.kit();
    env_.config = &config_;
    env_.colours = &colours_;
    env_.texts = EditorTexts{"Abandon the changes?", " F10 Save ", "[ Message Text ]"};
    env_.reports = &view_;
    env_.report_settings.poert_file = POREAD_SOURCE_DIR "/data/POERT.DAT";
    env_.run_command = [this](const std::string& command) {
      commands_.push_back(command);
      return run_result_;
    };
    // 640 x 1024 bytes, enough for the small editor to open; the low-memory check puts a smaller
    // figure in its place.
    env_.free_memory = [] { return std::uint64_t{655360}; };
  }

  HeadlessBackend& keys() { return hk_.backend(); }
  std::string Row(int row) { return hk_.backend().RowText(row); }

  platform::HeadlessKit hk_;
  FrameLog frames_;
  ConfigRecord config_;
  ColourRecord colours_;
  RecordingView view_;
  std::vector<std::string> commands_;
  RunResult run_result_;
  EditorEnvironment env_;
  test::ScratchDir dir_;
};

TEST(MessageEditorPiecesTest, WindowComesFromTheConfiguration) {
  struct Case {
    const char* name;
    int top, bottom, bottom_tall, left, right, screen_rows;
    ScreenRect expected;
  };
  // The last two cases are windows too small to use: rows 20 to 21 grow to 19 to 23, and columns
  // 30 to 35 widen to the full 1 to 80.
  const std::vector<Case> cases = {
      {"defaults on 25 rows", 4, 16, 40, 1, 80, 25, ScreenRect{4, 1, 16, 80}},
      {"tall screens use the 43/50 row", 4, 16, 40, 1, 80, 50, ScreenRect{4, 1, 40, 80}},
      {"bottom capped at rows - 2", 4, 24, 49, 5, 75, 25, ScreenRect{4, 5, 23, 75}},
      {"capped on 43 rows", 4, 16, 49, 1, 80, 43, ScreenRect{4, 1, 41, 80}},
      {"too flat a window grows", 20, 21, 40, 1, 80, 25, ScreenRect{19, 1, 23, 80}},
      {"too narrow a window takes the width", 4, 16, 40, 30, 35, 25, ScreenRect{4, 1, 16, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord config;
    config.Set(kSmallEditorTopRowPosition, static_cast<std::int16_t>(c.top));
    config.Set(kSmallEditorBottomRowPosition, static_cast<std::int16_t>(c.bottom));
    config.Set(kBottomRowDuringVga4350Mode, static_cast<std::uint8_t>(c.bottom_tall));
    config.Set(kLeftColumnPosition, static_cast<std::int16_t>(c.left));
    config.Set(kRightColumnPosition, static_cast<std::int16_t>(c.right));
    EXPECT_EQ(SmallEditorWindow(config, c.screen_rows), c.expected);
  }
}

TEST(MessageEditorPiecesTest, BufferSizes) {
  ConfigRecord config;
  EXPECT_EQ(MessageBufferSize(config), 12000u);  // 80 x 150
  config.Set(kViewMessageWidth, std::uint8_t{79});
  config.Set(kMaximumLines, std::int16_t{200});
  // 79 columns x 200 lines.
  EXPECT_EQ(MessageBufferSize(config), 15800u);
  // The limits are exclusive: 65537 gives the large size, while exactly 65536 falls to 32000, and
  // 32768 falls to 0.
  EXPECT_EQ(AutomaticBufferSize(65537), 64000u);
  EXPECT_EQ(AutomaticBufferSize(65536), 32000u);
  EXPECT_EQ(AutomaticBufferSize(32769), 32000u);
  EXPECT_EQ(AutomaticBufferSize(32768), 0u);
}

TEST(MessageEditorPiecesTest, StatusLineAndErrorTexts) {
  platform::MemoEditor editor(platform::MemoOptions{});
  EXPECT_EQ(EditorStatusLine(editor),
            "    1  Column:   1  100%  Insert: On   Indent: On   Word wrap: On       ");
  editor.SetText("a\nb\nc\nd");
  editor.HandleKey(platform::kKeyIns);
  editor.HandleKey(platform::CharKey('x'));
  EXPECT_EQ(EditorStatusLine(editor),
            "    1  Column:   2   25%  Insert: Off  Indent: On   Word wrap: On   SAVE");

  // Codes 1 to 4 have their own texts; 0 and 5 lie on either side of that range and must get the
  // general one.
  const std::vector<std::pair<int, std::string>> texts = {
      {1, "Edit buffer is full"},
      {2, "Line too long, carriage return inserted"},
      {3, "Limit on number of lines has been reached"},
      {4, "Limit on number of lines has been exceeded"},
      {5, "Unknown error"},
      {0, "Unknown error"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(EditorErrorText(code), text);
}

TEST(MessageEditorPiecesTest, ExternalCommands) {
  // The file takes the place of %1; a command without the mark gets it at the end after a blank.
  EXPECT_EQ(CommandWithFile("vi %1", "/w/EMAIL.TXT"), "vi /w/EMAIL.TXT");
  EXPECT_EQ(CommandWithFile("$Q.EXE", "/w/EMAIL.TXT"), "$Q.EXE /w/EMAIL.TXT");
  // A name with a blank or a quote is put in single quotes. The quote inside it ends the quoted
  // part, follows as an escaped quote, and a new quoted part begins.
  EXPECT_EQ(CommandWithFile("ed %1 -s", "/my dir/it's"), "ed '/my dir/it'\\''s' -s");
  // Without the quotes a shell would end the command at the semicolon and run the rest as a second
  // one.
  EXPECT_EQ(CommandWithFile("x", "a;rm -rf b"), "x 'a;rm -rf b'");

  // POEDT in any case gets the window: 1 4, the screen columns, the rows less one.
  for (const char* setting : {"$POEDT.EXE", "$poedt.exe", "/opt/PoEdT"}) {
    SCOPED_TRACE(setting);
    EXPECT_TRUE(IsPoedtEditor(setting));
    EXPECT_EQ(ExternalMessageEditorCommand(setting, "/w/EMAIL.TXT", 80, 25),
              std::string(setting) + " /w/EMAIL.TXT 1 4 80 24");
  }
  // The window numbers go after the whole command, also when %1 has placed the file.
  EXPECT_EQ(ExternalMessageEditorCommand("$poedt %1", "/w/E", 80, 50), "$poedt /w/E 1 4 80 49");
  EXPECT_FALSE(IsPoedtEditor("$Q.EXE"));
  EXPECT_EQ(ExternalMessageEditorCommand("$Q.EXE", "/w/E", 80, 25), "$Q.EXE /w/E");
}

TEST_F(MessageEditorTest, LeavingAnUnchangedTextWithF3AsksNothing) {
  test::WriteText(dir_ / "note.txt", "hello\r\n");
  SmallEditorRequest r;
  r.file = (dir_ / "note.txt").string();
  r.buffer_size = 12000;
  r.window = ScreenRect{4, 1, 16, 80};
  // Down moves the cursor without changing the text, so F3 must close the editor at once. No
  // exhausted read means that nothing waited for a further key.
  keys().PushKeys({platform::kKeyDown, platform::kKeyF3});
  EXPECT_EQ(SmallEditor(env_, r), -1);
  EXPECT_EQ(keys().ExhaustedReads(), 0);
  EXPECT_FALSE(frames_.Saw("Abandon"));
  EXPECT_EQ(test::ReadText(dir_ / "note.txt"), "hello\r\n");
}

TEST_F(MessageEditorTest, LeavingAChangedTextAsksTheAbandonQuestion) {
  test::WriteText(dir_ / "note.txt", "hello\r\n");
  SmallEditorRequest r;
  r.file = (dir_ / "note.txt").string();
  r.buffer_size = 12000;
  r.window = ScreenRect{4, 1, 16, 80};
  // No goes back to editing; the next leave asks again and Yes leaves.
  keys().PushKeys({platform::CharKey('x'), platform::kKeyF3, platform::CharKey('n'),
                   platform::kKeyCtrlK, platform::CharKey('q'), platform::CharKey('y')});
  EXPECT_EQ(SmallEditor(env_, r), -1);
  EXPECT_EQ(keys().ExhaustedReads(), 0);
  EXPECT_TRUE(frames_.Saw("Abandon the changes? [y/N]"));
  EXPECT_EQ(test::ReadText(dir_ / "note.txt"), "hello\r\n");
  // The backup copy is made by saving, so an abandoned edit must not leave one.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "note.BAK"));
}

TEST_F(MessageEditorTest, SavingShowsStatusKeepsTheBakAndReturnsZero) {
  test::WriteText(dir_ / "note.txt", "hello\r\n");
  SmallEditorRequest r;
  r.file = (dir_ / "note.txt").string();
  r.buffer_size = 12000;
  r.window = ScreenRect{4, 1, 16, 80};
  r.title = "[ Note ]";
  keys().PushKeys({platform::kKeyEnd, platform::CharKey('!')});
  keys().PushIdle();  // a moment to look at the screen
  // Ctrl-K S saves and stays in the editor; F3 then leaves. The result is still 0 because the text
  // was saved before.
  keys().PushKeys({platform::kKeyCtrlK, platform::CharKey('S'), platform::kKeyF3});
  EXPECT_EQ(SmallEditor(env_, r), 0);
  EXPECT_EQ(test::ReadText(dir_ / "note.txt"), "hello!\r\n");
  EXPECT_EQ(test::ReadText(dir_ / "note.BAK"), "hello\r\n");
  EXPECT_TRUE(
      frames_.Saw("    1  Column:   7   50%  Insert: On   Indent: On   Word wrap: On   SAVE"));
  EXPECT_TRUE(frames_.Saw("[ Note ]"));
  EXPECT_TRUE(frames_.Saw(" F10 Save "));
  EXPECT_EQ(keys().ExhaustedReads(), 0);  // saved, so F3 asked nothing
}

TEST_F(MessageEditorTest, MessageSizedBufferReportsFullAtTwelveThousandBytes) {
  std::string text;
  // 199 lines of 58 + 2 bytes make 11940; the last 58 bytes without a line end bring the text to
  // 11998, two short of the default buffer.
  for (int i = 0; i < 199; ++i) text += std::string(58, 'x') + "\r\n";
  text += std::string(58, 'y');
  ASSERT_EQ(text.size(), 11998u);
  test::WriteText(dir_ / "EMAIL.TXT", text);
  MessageTextRequest m;
  m.file = (dir_ / "EMAIL.TXT").string();
  m.use_small_editor = true;
  // "zz" reaches 12000 bytes; the third "z" does not fit. The message waits for a key
  // after dropping keys typed ahead (the idle step stands for "none waiting").
  keys().PushKeys({platform::kKeyCtrlEnd, platform::CharKey('z'), platform::CharKey('z'),
                   platform::CharKey('z')});
  keys().PushIdle();
  // The space closes the message and must not reach the text, which the size and the ending "yyzz"
  // below confirm.
  keys().PushKeys({platform::kKeySpace, platform::kKeyF10});
  EXPECT_EQ(EditMessageText(env_, m), 0);
  EXPECT_TRUE(frames_.Saw("Edit buffer is full. Press any key..."));
  const std::string saved = test::ReadText(dir_ / "EMAIL.TXT");
  EXPECT_EQ(saved.size(), 12000u);
  EXPECT_EQ(saved.substr(saved.size() - 4), "yyzz");
  EXPECT_TRUE(view_.shown.empty());  // the small editor was asked for: no problem 26
}

TEST_F(MessageEditorTest, NoExternalEditorShowsProblem26ThenTheSmallEditor) {
  // The default configuration names no external editor, and the file does not exist yet. The small
  // editor therefore starts empty and saves exactly the two typed letters.
  MessageTextRequest m;
  m.file = (dir_ / "EMAIL.TXT").string();
  m.sender = "Alice Smith";
  m.recipient = "Bob Jones";
  m.subject = "Lunch";
  m.conference_number = 12;
  m.conference_name = "Chatter";
  // A mark in a row that the message header will cover, to show afterwards that the screen beneath
  // is restored.
  hk_.kit().screen().Write(platform::ScreenPos{1, 1}, "DESKTOP", 0x07);
  keys().PushKeys({platform::CharKey('H'), platform::CharKey('i'), platform::kKeyF10});
  EXPECT_EQ(EditMessageText(env_, m), 0);
  // The assertion ends the test on a wrong count, so the index in the next line is valid.
  ASSERT_EQ(view_.shown.size(), 1u);
  EXPECT_NE(view_.shown[0].find("26"), std::string::npos);
  EXPECT_EQ(test::ReadText(dir_ / "EMAIL.TXT"), "Hi");
  EXPECT_TRUE(frames_.Saw("FROM:    Alice Smith"));
  EXPECT_TRUE(frames_.Saw("TO:      Bob Jones"));
  EXPECT_TRUE(frames_.Saw("SUBJECT: Lunch"));
  EXPECT_TRUE(frames_.Saw("CONF: 12 Chatter"));
  EXPECT_TRUE(frames_.Saw("[ Message Text ]"));
  hk_.kit().Refresh();
  EXPECT_EQ(Row(1).substr(0, 7), "DESKTOP");  // rows 1 to 4 are back
  EXPECT_TRUE(commands_.empty());
}

TEST_F(MessageEditorTest, ExternalEditorGetsTheWindowOrProblem23) {
  const std::string file = (dir_ / "EMAIL.TXT").string();
  MessageTextRequest m;
  m.file = file;
  m.sender = "Alice";

  config_.Set(kExternalEditorProgramFilename, "$PoEdt.exe");
  EXPECT_EQ(EditMessageText(env_, m), 0);
  // Tall mode has 50 rows here, so the last window number goes from 24 to 49.
  hk_.kit().SetLineMode(platform::LineMode::kTall);
  EXPECT_EQ(EditMessageText(env_, m), 0);
  ASSERT_EQ(commands_.size(), 2u);
  EXPECT_EQ(commands_[0], "$PoEdt.exe " + file + " 1 4 80 24");
  EXPECT_EQ(commands_[1], "$PoEdt.exe " + file + " 1 4 80 49");
  commands_.clear();

  config_.Set(kExternalEditorProgramFilename, "joe");
  // With this result the edit counts as failed: the command is still recorded once, but the call
  // returns -1 and reports problem 23.
  run_result_ = RunResult{0, 1};
  EXPECT_EQ(EditMessageText(env_, m), -1);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], "joe " + file);
  ASSERT_EQ(view_.shown.size(), 1u);
  EXPECT_NE(view_.shown[0].find("23"), std::string::npos);

  // Asking for the small editor skips the external one.
  m.use_small_editor = true;
  // F3 on an unchanged text returns -1 as well, so the command count is what shows that the
  // external editor was not run again.
  keys().PushKeys({platform::kKeyF3});
  EXPECT_EQ(EditMessageText(env_, m), -1);
  EXPECT_EQ(commands_.size(), 1u);
}

TEST_F(MessageEditorTest, EditFileRunsTheEditorOrTheSmallOne) {
  const std::string file = (dir_ / "PAD.TXT").string();
  config_.Set(kExternalEditorProgramFilename, "vi %1");
  EXPECT_EQ(EditFile(env_, file), 0);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], "vi " + file);

  // An empty setting leads to the small editor. Ctrl-K X saves and leaves in one step, hence the
  // result 0 and the file holding the typed letter.
  config_.Set(kExternalEditorProgramFilename, "");
  keys().PushKeys({platform::CharKey('a'), platform::kKeyCtrlK, platform::CharKey('x')});
  EXPECT_EQ(EditFile(env_, file), 0);
  EXPECT_EQ(test::ReadText(file), "a");
  EXPECT_TRUE(frames_.Saw(file));  // the window is titled with the file name
  EXPECT_EQ(commands_.size(), 1u);
}

TEST_F(MessageEditorTest, FailuresAreNoticed) {
  // A file that cannot be loaded ends the edit with a notice.
  SmallEditorRequest r;
  // A directory given as the file makes the load fail without depending on access rights. The
  // queued space closes the notice.
  r.file = dir_.path().string();
  r.buffer_size = 12000;
  r.window = ScreenRect{4, 1, 16, 80};
  keys().PushKeys({platform::kKeySpace});
  EXPECT_EQ(SmallEditor(env_, r), -1);
  EXPECT_TRUE(frames_.Saw(r.file + " is an invalid pathname"));

  // Short of memory: the low-memory notice names the internal editor.
  env_.free_memory = [] { return std::uint64_t{1000}; };
  r.file = (dir_ / "x.txt").string();
  keys().PushKeys({platform::kKeySpace});
  EXPECT_EQ(SmallEditor(env_, r), -1);
  EXPECT_TRUE(frames_.Saw("LOW MEMORY IN Internal Editor"));
  // The next part needs the editor to open again, so the fixture's figure is put back.
  env_.free_memory = [] { return std::uint64_t{655360}; };

  // A save that fails keeps the editor open: the failure shows at once on the message
  // row and again after the editor closes. (A directory where the ".BAK" copy should go
  // makes the save fail.)
  test::WriteText(dir_ / "x.txt", "old");
  std::filesystem::create_directory(dir_ / "x.BAK");
  keys().PushKeys({platform::CharKey('a'), platform::kKeyF10});
  keys().PushIdle();
  // The first space closes the message, F3 and y abandon the text that is still unsaved, and the
  // last space closes the notice shown after the editor.
  keys().PushKeys(
      {platform::kKeySpace, platform::kKeyF3, platform::CharKey('y'), platform::kKeySpace});
  EXPECT_EQ(SmallEditor(env_, r), -1);
  const std::string failure = "Error creating " + (dir_ / "x.BAK").string();
  EXPECT_TRUE(frames_.Saw(failure + ". Press any key..."));
  EXPECT_TRUE(frames_.Saw("Abandon the changes?"));
  EXPECT_NE(frames_.frames.back().find(failure), std::string::npos);  // the closing notice
  // The backup is made before the file is written, so when it fails the old text stays in place.
  EXPECT_EQ(test::ReadText(dir_ / "x.txt"), "old");
  EXPECT_EQ(keys().ExhaustedReads(), 0);
}

}  // namespace
}  // namespace poread::config
