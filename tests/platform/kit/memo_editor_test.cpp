/*
 * Drives a memo editor key by key, the way a user would, and checks the resulting lines, cursor,
 * byte count and error codes. Most tests call HandleKey through small helpers and need no screen;
 * the tests of Run queue keys in a headless backend first and then read back the drawn rows. Text
 * positions count lines and columns from 0, while screen positions count from 1. A line break
 * counts as two bytes in Size() and comes out as CR LF in Text(), whatever form the input used.
 */
#include "platform/kit/memo_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::platform {
namespace {

using Lines = std::vector<std::string>;

// Feeds keys straight to the editor; text characters as typed keys, '\n' as Enter.
void Keys(MemoEditor& ed, std::initializer_list<Key> keys) {
  for (Key k : keys) ed.HandleKey(k);
}
void TypeText(MemoEditor& ed, std::string_view text) {
  // The cast keeps bytes above 127 from becoming negative key values where char is signed.
  for (char c : text) ed.HandleKey(c == '\n' ? kKeyEnter : CharKey(static_cast<std::uint8_t>(c)));
}

// Changes nothing but the wrap column, so tests built on it also depend on word wrap and indent
// being on by default.
MemoOptions Narrow(int wrap) {
  MemoOptions o;
  o.wrap_column = wrap;
  return o;
}

// Collects error codes in the order they are reported. The callback holds a pointer to this
// object, so a Recorder must stay alive and must not be moved while the editor can still report.
struct Recorder {
  std::vector<int> codes;
  MemoEditor::ErrorProc Proc() {
    return [this](int code) { codes.push_back(code); };
  }
};

TEST(MemoEditorTest, TypingWrapsAtTheWrapColumnAndKeepsTheCursorInItsWord) {
  MemoEditor ed(Narrow(10));
  TypeText(ed, "one two three four");
  // "three four" is exactly 10 characters and still fits: a line may fill the wrap column, and the
  // next character is the one that forces a wrap.
  EXPECT_EQ(ed.Lines(), (Lines{"one two", "three four"}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{1, 10}));
  EXPECT_EQ(ed.Text(), "one two\r\nthree four");
  // 7 + 2 + 10 = 19. The blank at which the line was wrapped is gone and the break takes its place
  // with two bytes.
  EXPECT_EQ(ed.Size(), 19u);

  // A blank typed right after a full line moves the cursor to the next line.
  MemoEditor full(Narrow(5));
  TypeText(full, "abcde fg");
  EXPECT_EQ(full.Lines(), (Lines{"abcde", "fg"}));

  // A word longer than the wrap column is cut at it.
  MemoEditor cut(Narrow(4));
  TypeText(cut, "abcdefghij");
  EXPECT_EQ(cut.Lines(), (Lines{"abcd", "efgh", "ij"}));
}

TEST(MemoEditorTest, WrappedLinesKeepTheIndentOnlyWhenIndentIsOn) {
  MemoEditor ed(Narrow(12));
  TypeText(ed, "  alpha beta gamma");
  // "  alpha beta" fills all 12 columns, so "gamma" moves down and takes the two leading blanks of
  // the line above with it.
  EXPECT_EQ(ed.Lines(), (Lines{"  alpha beta", "  gamma"}));

  MemoOptions off = Narrow(12);
  off.indent = false;
  MemoEditor plain(off);
  TypeText(plain, "  alpha beta gamma");
  EXPECT_EQ(plain.Lines(), (Lines{"  alpha beta", "gamma"}));

  MemoOptions no_wrap = Narrow(12);
  no_wrap.word_wrap = false;
  MemoEditor unwrapped(no_wrap);
  TypeText(unwrapped, "  alpha beta gamma");
  EXPECT_EQ(unwrapped.Lines(), (Lines{"  alpha beta gamma"}));
}

TEST(MemoEditorTest, InsertingInsideAWrappedLineWrapsIt) {
  MemoEditor ed(Narrow(10));
  ed.SetText("aaa bbb cc");
  ed.SetCursor(MemoPos{0, 3});
  TypeText(ed, " xx");
  // The insertion makes "aaa xx bbb cc", 13 characters long. The first 10 stay and "cc" moves
  // down, while the cursor, at 3 + 3 = 6, lies before the wrap point and keeps its line.
  EXPECT_EQ(ed.Lines(), (Lines{"aaa xx bbb", "cc"}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 6}));
}

TEST(MemoEditorTest, ReflowJoinsAndWrapsOneParagraph) {
  MemoEditor ed(Narrow(15));
  ed.SetText("one\ntwo three four five six\nseven\n\nnext para");
  Keys(ed, {kKeyCtrlB});
  // Adding "four" to "one two three" would give 18 characters, over the limit of 15, and "four
  // five six seven" would give 19. The empty line ends the paragraph, so "next para" is not pulled
  // in.
  EXPECT_EQ(ed.Lines(), (Lines{"one two three", "four five six", "seven", "", "next para"}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{3, 0}));
  EXPECT_TRUE(ed.Modified());

  // A paragraph that is already in shape is left alone.
  MemoEditor tidy(Narrow(15));
  tidy.SetText("one two three\nfour");
  Keys(tidy, {kKeyCtrlB});
  // "one two three four" would be 18 characters, so the reflow arrives at the same two lines and
  // must not set the modified flag.
  EXPECT_FALSE(tidy.Modified());
}

TEST(MemoEditorTest, EnterBackspaceDeleteAndDeleteLine) {
  MemoEditor ed(MemoOptions{});
  ed.SetText("hello world\nsecond");
  ed.SetCursor(MemoPos{0, 5});
  Keys(ed, {kKeyEnter});
  // Enter splits exactly at the cursor and the blank at column 5 stays with the second half.
  // Backspace can then restore the original line without loss.
  EXPECT_EQ(ed.Lines(), (Lines{"hello", " world", "second"}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{1, 0}));
  Keys(ed, {kKeyBackspace});
  EXPECT_EQ(ed.Lines(), (Lines{"hello world", "second"}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 5}));
  // Del at the end of a line removes the break, which joins the next line without adding a blank.
  Keys(ed, {kKeyEnd, kKeyDel});
  EXPECT_EQ(ed.Lines(), (Lines{"hello worldsecond"}));
  Keys(ed, {kKeyHome, kKeyDel, kKeyCtrlY});
  // Taking out the last remaining line leaves one empty line, not zero lines, so the cursor still
  // has a line to stand on.
  EXPECT_EQ(ed.Lines(), (Lines{""}));
  EXPECT_EQ(ed.Size(), 0u);

  // Enter keeps the indent of the line; Ctrl-Y takes a whole line out.
  ed.SetText("  indented\nlast");
  Keys(ed, {kKeyEnd, kKeyEnter});
  TypeText(ed, "x");
  EXPECT_EQ(ed.Lines(), (Lines{"  indented", "  x", "last"}));
  Keys(ed, {kKeyCtrlY});
  EXPECT_EQ(ed.Lines(), (Lines{"  indented", "last"}));
}

TEST(MemoEditorTest, OverwriteModeReplacesAndTabReachesTheNextStop) {
  MemoEditor ed(MemoOptions{});
  ed.SetText("abcdef");
  Keys(ed, {kKeyIns});
  EXPECT_FALSE(ed.Insert());
  TypeText(ed, "XY");
  EXPECT_EQ(ed.Lines(), (Lines{"XYcdef"}));
  Keys(ed, {kKeyTab});  // the stop at column 9 lies past the end: blanks fill up to it
  // The cursor stood at index 2 and goes to index 8. The line has 6 characters, so two blanks are
  // added, and "cdef" is passed over rather than pushed along.
  EXPECT_EQ(ed.Lines(), (Lines{"XYcdef  "}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 8}));
  Keys(ed, {kKeyIns, kKeyHome, kKeyTab});
  // Back in insert mode the same key puts in real blanks: 8 of them from index 0, which shift the
  // whole line.
  EXPECT_EQ(ed.Lines(), (Lines{"        XYcdef  "}));
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 8}));
}

TEST(MemoEditorTest, CursorKeysMoveThroughTheText) {
  MemoEditor ed(MemoOptions{});
  ed.SetText("first line\nab\nthird line here");
  ed.SetCursor(MemoPos{0, 8});
  Keys(ed, {kKeyDown});
  // Index 8 does not exist in "ab", so the cursor stops at its end, index 2. The wanted column is
  // remembered for the next vertical move.
  EXPECT_EQ(ed.Cursor(), (MemoPos{1, 2}));
  Keys(ed, {kKeyDown});  // back to the column it came from
  EXPECT_EQ(ed.Cursor(), (MemoPos{2, 8}));
  Keys(ed, {kKeyCtrlLeft});
  // The words of "third line here" start at 0, 6 and 11. From 8 the cursor goes back to 6; the two
  // moves right that follow reach 11 and then the end of the line at 15.
  EXPECT_EQ(ed.Cursor(), (MemoPos{2, 6}));
  Keys(ed, {kKeyCtrlRight, kKeyCtrlRight});
  EXPECT_EQ(ed.Cursor(), (MemoPos{2, 15}));
  Keys(ed, {kKeyCtrlHome});
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 0}));
  Keys(ed, {kKeyLeft});
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 0}));
  Keys(ed, {kKeyCtrlEnd});
  EXPECT_EQ(ed.Cursor(), (MemoPos{2, 15}));
  // Right at the very end of the text has nowhere to go, Home returns to index 0, and Left then
  // crosses to the end of the line above.
  Keys(ed, {kKeyRight, kKeyHome, kKeyLeft});
  EXPECT_EQ(ed.Cursor(), (MemoPos{1, 2}));
  Keys(ed, {kKeyPgUp});
  EXPECT_EQ(ed.Cursor().line, 0);
  Keys(ed, {kKeyPgDn});
  EXPECT_EQ(ed.Cursor().line, 2);
}

// Marks [begin, end) by keys, then acts with Ctrl-K and `action`.
void MarkBlock(MemoEditor& ed, MemoPos begin, MemoPos end) {
  // The marks are set where the cursor stands, and the cursor is left at `end`. Callers that want
  // the block action to happen elsewhere must set it again.
  ed.SetCursor(begin);
  Keys(ed, {kKeyCtrlK, CharKey('b')});
  ed.SetCursor(end);
  Keys(ed, {kKeyCtrlK, CtrlKey('K')});  // a Ctrl-letter second key works too
}

TEST(MemoEditorTest, BlockCopyMoveAndDelete) {
  // One block command: [begin, end) is marked, then `action` is pressed after Ctrl-K with the
  // cursor at `cursor`. `block_after` is the text the marks cover afterwards, with lines joined by
  // a plain '\n', unlike Text().
  struct Case {
    const char* name;
    MemoPos begin, end, cursor;
    Key action;
    Lines expected;
    std::string block_after;
  };
  const std::string text = "one two three\nfour five\nsix";
  // Positions refer to the text before the command. In "copy across lines" the block "three\nfour"
  // goes in behind "six", so its first part joins that line and its second part becomes a new one.
  // In "delete across lines" the cut from the end of "one" to the start of "six" takes both
  // breaks, leaving "onesix".
  const std::vector<Case> cases = {
      {"copy within a line",
       {0, 4},
       {0, 8},
       {1, 0},
       CharKey('C'),
       {"one two three", "two four five", "six"},
       "two "},
      {"copy across lines",
       {0, 8},
       {1, 4},
       {2, 3},
       CharKey('C'),
       {"one two three", "four five", "sixthree", "four"},
       "three\nfour"},
      {"move forward",
       {0, 0},
       {0, 4},
       {2, 0},
       CharKey('V'),
       {"two three", "four five", "one six"},
       "one "},
      {"move backward",
       {1, 5},
       {1, 9},
       {0, 0},
       CharKey('V'),
       {"fiveone two three", "four ", "six"},
       "five"},
      {"delete across lines", {0, 3}, {2, 0}, {0, 0}, CharKey('Y'), {"onesix"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoEditor ed(MemoOptions{});
    ed.SetText(text);
    MarkBlock(ed, c.begin, c.end);
    ASSERT_TRUE(ed.BlockShown());
    ed.SetCursor(c.cursor);
    Keys(ed, {kKeyCtrlK, c.action});
    EXPECT_EQ(ed.Lines(), c.expected);
    EXPECT_EQ(ed.BlockText(), c.block_after);
    // The reported size must agree with the text as written out, also after commands that add or
    // remove breaks.
    EXPECT_EQ(ed.Size(), ed.Text().size());
  }
}

TEST(MemoEditorTest, BlockMarksFollowEditsAndHideShowsNothing) {
  MemoEditor ed(MemoOptions{});
  ed.SetText("abc def ghi");
  MarkBlock(ed, MemoPos{0, 4}, MemoPos{0, 7});
  EXPECT_EQ(ed.BlockText(), "def");
  ed.SetCursor(MemoPos{0, 0});
  TypeText(ed, "xx\n");
  EXPECT_EQ(ed.BlockText(), "def");
  EXPECT_EQ(ed.BlockBegin(), (MemoPos{1, 4}));
  // Ctrl-K H is a toggle: it hides the block but keeps the marks, so pressing it again further
  // down shows the same block.
  Keys(ed, {kKeyCtrlK, CharKey('h')});
  EXPECT_FALSE(ed.BlockShown());
  Keys(ed, {kKeyCtrlK, CharKey('Y')});  // nothing to delete while hidden
  EXPECT_EQ(ed.Lines(), (Lines{"xx", "abc def ghi"}));

  // Moving a block into itself changes nothing.
  Keys(ed, {kKeyCtrlK, CharKey('H')});
  // Index 5 lies inside the marked range [4, 7). The block has to be shown again first, or the
  // move would do nothing for a different reason.
  ed.SetCursor(MemoPos{1, 5});
  Keys(ed, {kKeyCtrlK, CharKey('V')});
  EXPECT_EQ(ed.Lines(), (Lines{"xx", "abc def ghi"}));
}

TEST(MemoEditorTest, MessageSizedBufferIsFullAtTwelveThousandBytes) {
  MemoOptions o;
  o.buffer_size = 80 * 150;
  MemoEditor ed(o);
  Recorder errors;
  ed.SetErrorProc(errors.Proc());
  // 199 lines of 58 bytes and their breaks (11940 bytes), then 58 more.
  std::string text;
  for (int i = 0; i < 199; ++i) text += std::string(58, 'x') + "\r\n";
  text += std::string(58, 'y');
  ed.SetText(text);
  ed.SetCursor(MemoPos{199, 58});
  ASSERT_EQ(ed.Size(), 11998u);
  // Two single bytes still fit, 11998 + 2 = 12000, because the limit itself may be reached. The
  // third is refused, reported once, and leaves the size as it was.
  TypeText(ed, "z");
  EXPECT_TRUE(errors.codes.empty());
  ASSERT_EQ(ed.Size(), 11999u);
  TypeText(ed, "z");
  EXPECT_TRUE(errors.codes.empty());
  EXPECT_EQ(ed.Size(), 12000u);
  TypeText(ed, "z");
  EXPECT_EQ(errors.codes, (std::vector<int>{kMemoBufferFull}));
  EXPECT_EQ(ed.Size(), 12000u);

  // Deleting makes room again; a break needs two bytes.
  Keys(ed, {kKeyBackspace});
  // After the Backspace 11999 bytes are used. One byte is free, but a break would lead to 12001,
  // so Enter is refused although a letter would fit.
  Keys(ed, {kKeyEnter});
  EXPECT_EQ(errors.codes, (std::vector<int>{kMemoBufferFull, kMemoBufferFull}));
  EXPECT_EQ(ed.Size(), 11999u);
}

TEST(MemoEditorTest, LineLimitReachedAndExceeded) {
  MemoOptions o;
  o.max_lines = 3;
  o.wrap_column = 5;
  MemoEditor ed(o);
  Recorder errors;
  ed.SetErrorProc(errors.Proc());
  ed.SetText("a\nb\nccc");
  Keys(ed, {kKeyCtrlEnd, kKeyEnter});
  EXPECT_EQ(errors.codes, (std::vector<int>{kMemoLineLimitReached}));
  TypeText(ed, " dd");  // the second "d" would need a fourth line for word wrap
  EXPECT_EQ(errors.codes, (std::vector<int>{kMemoLineLimitReached, kMemoLineLimitReached}));
  // "ccc d" is exactly 5 characters. The refused key is dropped entirely, so the line neither
  // grows past the wrap column nor loses its last word.
  EXPECT_EQ(ed.Lines(), (Lines{"a", "b", "ccc d"}));
  EXPECT_EQ(ed.Size(), ed.Text().size());

  // A loaded text over the limit is kept whole; Run reports it before the first key.
  HeadlessKit hk(kRows25);
  ed.SetText("1\n2\n3\n4\n5");
  // The keys are queued before Run is called, and Ctrl-K Q is what ends the loop.
  hk.backend().PushKeys({kKeyCtrlK, CharKey('Q')});
  EXPECT_EQ(ed.Run(hk.kit(), Painter(hk.kit().screen(), ScreenRect{1, 1, 10, 40}), MemoColours{}),
            MemoCommand::kQuit);
  // The codes of the first part are still in the recorder, so the newest one is compared.
  EXPECT_EQ(errors.codes.back(), kMemoLineLimitExceeded);
  EXPECT_EQ(ed.LineCount(), 5);
}

TEST(MemoEditorTest, AFullLineWithoutWordWrapGetsABreak) {
  MemoOptions o;
  o.word_wrap = false;
  MemoEditor ed(o);
  Recorder errors;
  ed.SetErrorProc(errors.Proc());
  ed.SetText(std::string(kMemoMaxLineLength, 'a'));
  ed.SetCursor(MemoPos{0, kMemoMaxLineLength});
  TypeText(ed, "b");
  // This code is a notice, not a refusal: the typed "b" is kept and starts the new line.
  EXPECT_EQ(errors.codes, (std::vector<int>{kMemoLineBroken}));
  EXPECT_EQ(ed.Lines(), (Lines{std::string(kMemoMaxLineLength, 'a'), "b"}));

  // In the middle of a full line the break goes in at the cursor.
  ed.SetText(std::string(kMemoMaxLineLength, 'a'));
  ed.SetCursor(MemoPos{0, 10});
  TypeText(ed, "b");
  // The 255 characters are split at index 10: "b" lands behind the first 10, and the other 245 go
  // to the next line.
  EXPECT_EQ(ed.Lines(), (Lines{std::string(10, 'a') + "b", std::string(245, 'a')}));

  // Lines too long in a loaded text are broken.
  ed.SetText(std::string(300, 'c'));
  EXPECT_EQ(ed.Lines(), (Lines{std::string(255, 'c'), std::string(45, 'c')}));
}

TEST(MemoEditorTest, ReadOnlyTextCannotChange) {
  MemoOptions o;
  o.read_only = true;
  MemoEditor ed(o);
  ed.SetText("fixed");
  TypeText(ed, "x\n");
  // Right is there to show that the cursor may still move. The Backspace after it must neither
  // delete the "f" nor move the cursor back from index 1.
  Keys(ed, {kKeyDel, kKeyCtrlY, kKeyCtrlB, kKeyRight, kKeyBackspace});
  EXPECT_EQ(ed.Lines(), (Lines{"fixed"}));
  EXPECT_FALSE(ed.Modified());
  EXPECT_EQ(ed.Cursor(), (MemoPos{0, 1}));
}

TEST(MemoEditorTest, LoadReadsLineEndsAndRefusesWhatDoesNotFit) {
  test::ScratchDir dir;
  test::WriteText(dir / "dos.txt", "one\r\ntwo\r\n\x1a");
  test::WriteText(dir / "unix.txt", "one\ntwo");
  test::WriteText(dir / "big.txt", std::string(100, 'x'));
  MemoOptions o;
  o.buffer_size = 99;
  MemoEditor ed(o);
  EXPECT_EQ(ed.Load(dir / "dos.txt"), MemoLoadStatus::kLoaded);
  // The 0x1A byte at the end does not become text, and the break before it leaves an empty last
  // line.
  EXPECT_EQ(ed.Lines(), (Lines{"one", "two", ""}));
  EXPECT_EQ(ed.Load(dir / "unix.txt"), MemoLoadStatus::kLoaded);
  EXPECT_EQ(ed.Lines(), (Lines{"one", "two"}));
  // The file is one byte larger than the buffer. A refused load leaves the previous text in place.
  EXPECT_EQ(ed.Load(dir / "big.txt"), MemoLoadStatus::kTooLarge);
  EXPECT_EQ(ed.Lines(), (Lines{"one", "two"}));
  // A directory and a path whose parent does not exist are both invalid. A missing file in an
  // existing directory counts as a new file instead and empties the editor.
  EXPECT_EQ(ed.Load(dir.path()), MemoLoadStatus::kInvalidPath);
  EXPECT_EQ(ed.Load(dir / "nodir/x.txt"), MemoLoadStatus::kInvalidPath);
  EXPECT_EQ(ed.Load(dir / "new.txt"), MemoLoadStatus::kNewFile);
  EXPECT_EQ(ed.Lines(), (Lines{""}));
}

TEST(MemoEditorTest, SaveWritesCrLfLinesAndKeepsThePreviousCopyAsBak) {
  test::ScratchDir dir;
  const auto file = dir / "EMAIL.TXT";
  MemoEditor ed(MemoOptions{});
  ASSERT_EQ(ed.Load(file), MemoLoadStatus::kNewFile);
  TypeText(ed, "first\n");
  ASSERT_TRUE(ed.Modified());
  ASSERT_EQ(ed.Save(file).status, MemoSaveStatus::kSaved);
  EXPECT_FALSE(ed.Modified());
  // The empty last line is written without a break of its own, so the file ends right after the
  // one CR LF.
  EXPECT_EQ(test::ReadText(file), "first\r\n");
  // The first save had no earlier file to keep.
  EXPECT_FALSE(std::filesystem::exists(dir / "EMAIL.BAK"));

  ::chmod(file.c_str(), 0640);
  TypeText(ed, "second");
  ASSERT_EQ(ed.Save(file).status, MemoSaveStatus::kSaved);
  EXPECT_EQ(test::ReadText(file), "first\r\nsecond");
  EXPECT_EQ(test::ReadText(dir / "EMAIL.BAK"), "first\r\n");
  // The keyword is needed because stat is also the name of the function called below.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The saved file must keep the permissions set before the save. The mask drops the file type
  // bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only the file and its copy are left: no temporary files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);

  // A file that cannot be written is reported and the text stays unsaved.
  TypeText(ed, "!");
  const MemoSaveResult failed = ed.Save(dir / "missing/EMAIL.TXT");
  EXPECT_EQ(failed.status, MemoSaveStatus::kCreateError);
  // The result names the file that failed, which gives the caller something to show.
  EXPECT_EQ(failed.file, dir / "missing/EMAIL.TXT");
  EXPECT_TRUE(ed.Modified());
}

TEST(MemoEditorTest, BackupNameReplacesTheExtension) {
  EXPECT_EQ(MemoBackupName("/w/EMAIL.TXT"), "/w/EMAIL.BAK");
  // Without an extension to replace, .BAK is appended.
  EXPECT_EQ(MemoBackupName("/w/notes"), "/w/notes.BAK");
}

TEST(MemoEditorTest, RunDrawsTheTextReportsStatusAndReturnsExitCommands) {
  HeadlessKit hk(kRows25);
  MemoEditor ed(MemoOptions{});
  ed.SetText("hello\nworld");
  ed.Bind(kKeyF10, kKeyNone, MemoCommand::kSaveAndExit);
  int statuses = 0;
  ed.SetStatusProc([&](const MemoEditor&) { ++statuses; });
  // Rows 5 to 8 and columns 11 to 30, so the area is 20 wide and starts at index 10 of the row
  // strings checked below.
  const Painter area(hk.kit().screen(), ScreenRect{5, 11, 8, 30});
  const MemoColours colours{0x1F, 0x3F};

  hk.backend().PushKeys(
      {kKeyEnd, CharKey('!'), kKeyCtrlK, CharKey('b'), kKeyDown, kKeyCtrlK, CharKey('k'), kKeyF10});
  EXPECT_EQ(ed.Run(hk.kit(), area, colours), MemoCommand::kSaveAndExit);
  EXPECT_EQ(statuses, 1 + 8);  // once at the start, then after every key
  EXPECT_EQ(hk.backend().RowText(5).substr(10, 20), "hello!              ");
  EXPECT_EQ(hk.backend().RowText(6).substr(10, 20), "world               ");
  EXPECT_EQ(hk.backend().At(5, 11).attr, 0x1F);
  EXPECT_EQ(hk.backend().At(6, 11).attr, 0x3F);  // the marked block "world"
  // The block starts behind "hello!" at index 6. Down then stops at the end of "world", index 5,
  // which is drawn at row 5 + 1 and column 11 + 5.
  EXPECT_EQ(hk.backend().Cursor(), (ScreenPos{6, 16}));

  // The editor goes on where it stopped; exit keys work in either case.
  hk.backend().PushKeys({CharKey('?'), kKeyCtrlK, CharKey('s')});
  EXPECT_EQ(ed.Run(hk.kit(), area, colours), MemoCommand::kSave);
  EXPECT_EQ(ed.Lines(), (Lines{"hello!", "world?"}));
  hk.backend().PushKeys({kKeyF1});
  EXPECT_EQ(ed.Run(hk.kit(), area, colours), MemoCommand::kHelp);
  hk.backend().PushKeys({kKeyEsc});
  EXPECT_EQ(ed.Run(hk.kit(), area, colours), MemoCommand::kQuit);
}

TEST(MemoEditorTest, ViewScrollsToKeepTheCursorVisible) {
  HeadlessKit hk(kRows25);
  MemoEditor ed(MemoOptions{});
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  ed.SetText(text + std::string(40, 'w'));
  ed.SetCursor(MemoPos{30, 40});
  Painter area(hk.kit().screen(), ScreenRect{1, 1, 5, 20});
  ed.Draw(area, MemoColours{});
  EXPECT_EQ(hk.kit().screen().RowText(1).substr(0, 20), std::string(20, ' '));
  // The cursor at index 40 sits in the last of the 20 columns, so the view starts at index 21.
  // That leaves 19 of the 40 letters and one blank cell for the cursor.
  EXPECT_EQ(hk.kit().screen().RowText(5).substr(0, 20), std::string(19, 'w') + " ");
  EXPECT_EQ(hk.kit().screen().Cursor(), (ScreenPos{5, 20}));
}

}  // namespace
}  // namespace poread::platform
