/*
 * Runs the message reader against a headless screen and keyboard and checks what it shows, stores
 * and reports. The fixture writes a small packet and language file to a scratch directory, builds
 * the message list and then the reader's environment. A test connects its hooks and settings
 * first, queues keys or clicks, and only then starts the reader, which takes its input from that
 * queue. A poll hook copies the screen whenever the reader looks for input, so the frames trace
 * the effect of the keys one by one. Frames, bell counts, reports and the run state carry over
 * between reads within one test.
 */
#include "store/reader/message_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/kit/headless.h"
#include "platform/kit/keys.h"
#include "store/list_fixture.h"
#include "store/reader/quoting.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

namespace pf = platform;
using testing::FixtureMessage;

// A header row as the screen shows it: the left part from column 1, the right half from
// column 50.
std::string Row(const std::string& left, const std::string& right) {
  // Both halves are cut or padded to 49 and 31 characters, so the result compares equal to a whole
  // 80-column screen row.
  std::string row = left;
  row.resize(49, ' ');
  std::string r = right;
  r.resize(31, ' ');
  return row + r;
}

// ---------------------------------------------------------------------------------------
// The reader on a small QWK packet: three messages of conference 1, the first one 30
// lines long.

constexpr const char* kLanguage =
    "MSG080 Reply\n"
    "MSG081 Kill\n"
    "MSG082 Tag\n"
    "MSG083 Fwd\n"
    "MSG084 Print\n"
    "MSG085 Save\n"
    "MSG086 PgDn\n"
    "MSG087 PgUp\n"
    "MSG088 +\n"
    "MSG089 -\n"
    "MSG090 Dn\n"
    "MSG091 Up\n"
    "MSG092 Esc\n"
    "MSG145 [ Tags ]\n"
    "MSG146 Tag or untag this message\n"
    "MSG147 Clear every tag\n"
    "MSG148 Tag every listed message\n"
    "MSG195 [ End of Message ]\n"
    "MSG196 Start your reply with the lines you picked?\n"
    "MSG198 Tagline saved to %s.\n"
    "MSG208 Fill in the form?\n"
    "MSG225 [ Kill Marks ]\n"
    "MSG226 Kill or unkill this message\n"
    "MSG227 Clear every kill mark\n"
    "MSG228 Mark every listed message for deletion\n";

std::string LongText() {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + "\xE3";
  return text;
}

// Holds everything one test needs. Members are destroyed in reverse order, so env goes before the
// packet, configuration, language table and run state it was built from, and the scratch directory
// goes last.
class ReaderTest : public ::testing::Test {
 protected:
  // The order matters: the language file must exist before it is loaded, and the packet must be
  // filled before the conference is marked and the list is built from its index. The environment
  // comes last, when all it is given is ready.
  void SetUp() override {
    test::WriteText(dir / "POLANG.DEF", kLanguage);
    language.Load((dir / "POLANG.DEF").string());
    testing::FillConferences({{1, "General"}}, packet);
    std::vector<FixtureMessage> messages(3);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      messages[i].number = static_cast<std::uint16_t>(i + 1);
      messages[i].from = "John Smith";
      messages[i].to = "Test User";
      messages[i].subject = "Subject " + std::to_string(i + 1);
    }
    messages[0].text = LongText();
    // One line for each way of drawing: a quoted line, a plain one and one with a colour code. The
    // colour, script and speech tests depend on these three lines and their order.
    messages[1].text =
        "JS> quoted words\xE3"
        "hello world\xE3"
        "@X1Ecoloured";
    messages[2].text = "Short.";
    testing::FillPacket(dir.path(), messages, packet);
    packet.description.UserNameUpper = "TEST USER";
    // With auto-advance off, tagging stays on the message. The beeper is off because all three
    // messages are addressed to the user and would otherwise add to the bell counts the tests
    // compare.
    config.Set(config::kAutoAdvanceOnTagMail, false);
    config.Set(config::kDirectMailBeeper, false);
    ListEnvironment list_env(hk.kit(), packet, config, language, dir.path());
    MarkConference(packet.index, packet.conferences, 1, {});
    ASSERT_EQ(BuildList(list_env, 1, 0, list), 3);
    env = std::make_unique<ReaderEnvironment>(hk.kit(), packet, config, language, dir.path(), run);
    env->decode.end_marker = "[ End of Message ]";
    env->menu_files = {std::filesystem::path(POREAD_SOURCE_DIR) / "data" / "CPMENU.LIB"};
    // A report is kept as its number, followed by a colon and its text only when there is one:
    // "100", but "89:2".
    env->report = [this](session::ReportKind, int number, std::string_view text) {
      reports.push_back(std::to_string(number) + (text.empty() ? "" : ":" + std::string(text)));
    };
    // Reads the member at each call, so a test can change the free space between two reads.
    env->free_disk = [this] { return free_disk; };
    // Row r of the screen is stored at index r - 1, so the first text row, row 5, is frames[n][4].
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      frames.emplace_back();
      for (int r = 1; r <= b.FrameRows(); ++r) frames.back().push_back(b.RowText(r));
    });
  }

  // The position counts from 1 in the list. The keys are queued before the reader starts and must
  // lead it out again, by Esc or by a key that leaves at the end of the list.
  ReadOutcome Read(std::int32_t position, std::initializer_list<pf::Key> keys) {
    hk.backend().PushKeys(keys);
    return ReadMessages(*env, list, position, false);
  }
  // Fetches a fresh copy from the index, so it shows what was really stored and not the list's own
  // flags. With a single conference, index numbers and list positions are the same here.
  IndexEntry Entry(std::int32_t n) const {
    IndexEntry e;
    packet.index.Get(n, e);
    return e;
  }
  // True when any frame shown showed `text`.
  bool Shown(std::string_view text) const {
    // Searches the frames of all reads so far in the test, one row at a time; a text broken over
    // two rows would not be found.
    for (const auto& frame : frames) {
      for (const std::string& row : frame) {
        if (row.find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  test::ScratchDir dir;
  pf::HeadlessKit hk{25};
  Packet packet;
  config::ConfigRecord config;
  session::LanguageTable language;
  MessageList list;
  // Outlives a single read: modes switched on by a key, such as ANSI, are still set here
  // afterwards and apply to the next read.
  ReaderRunState run;
  std::unique_ptr<ReaderEnvironment> env;
  std::vector<std::string> reports;
  // Enough for writing without a warning; the disk space test lowers it.
  std::uint64_t free_disk = 1'000'000;
  std::vector<std::vector<std::string>> frames;
};

TEST_F(ReaderTest, ScreenOfAMessage) {
  EXPECT_EQ(Read(1, {pf::kKeyEsc}).exit_code, kLeftList);
  ASSERT_FALSE(frames.empty());
  const std::vector<std::string>& s = frames.front();
  EXPECT_EQ(s[0], Row("FROM:    John Smith", "Area # 1 General"));
  EXPECT_EQ(s[1], Row("TO:      Test User", "MSG# 1, Jan-11-96 10:00am"));
  EXPECT_EQ(s[2], Row("SUBJECT: Subject 1", "Reading # 1 of 3"));
  EXPECT_EQ(s[3], std::string(80, ' '));
  EXPECT_EQ(s[4].substr(0, 7), "Line 1 ");
  EXPECT_EQ(s[22].substr(0, 8), "Line 19 ");  // 19 text rows on 25 rows
  EXPECT_EQ(s[23].substr(0, 20), " Reply  Kill   Tag  ");
  EXPECT_EQ(s[23].substr(57, 8), "+   -   ");
  EXPECT_EQ(s[23].substr(73, 6), "Esc   ");
  EXPECT_EQ(hk.backend().At(5, 1).attr, env->colours.text);
  EXPECT_EQ(hk.backend().At(24, 2).attr, env->colours.button);
  // Leaving marks the message read, in the index and in the list.
  EXPECT_NE(Entry(1).Status & stRead, 0);
  // The list keeps its own copy of the flags, so both copies have to be updated for the message to
  // show as read on return.
  EXPECT_NE(list.At(1).ListFlags & stRead, 0);
  EXPECT_EQ(packet.LastMessage, 1);
  // A depth of 0 means that every window the reader opened has been closed again.
  EXPECT_EQ(hk.kit().windows().Depth(), 0);
  EXPECT_EQ(hk.backend().Bells(), 0);
  // Mail to the user beeps when the direct mail beeper is on.
  config.Set(config::kDirectMailBeeper, true);
  Read(1, {pf::kKeyEsc});
  EXPECT_EQ(hk.backend().Bells(), 1);
}

// With the scroll bar at the top the bar takes row 1 and the header and text move down a
// row; the page keeps its size and a click on the bar still works.
TEST_F(ReaderTest, ScrollBarAtTheTop) {
  env->scroll_bar_top = true;
  // The first click on Kill only selects the button, the second presses it; hence the same click
  // twice.
  hk.backend().PushClick({1, 10});
  hk.backend().PushClick({1, 10});  // Kill
  hk.backend().PushClick({10, 10}, pf::kKeyMouseRight);
  EXPECT_EQ(ReadMessages(*env, list, 1, false).exit_code, kLeftList);
  const std::vector<std::string>& s = frames.front();
  EXPECT_EQ(s[0].substr(0, 20), " Reply  Kill   Tag  ");
  EXPECT_EQ(s[1], Row("FROM:    John Smith", "Area # 1 General"));
  EXPECT_EQ(s[3], Row("SUBJECT: Subject 1", "Reading # 1 of 3"));
  EXPECT_EQ(s[5].substr(0, 7), "Line 1 ");
  // Rows 6 to 24 hold the text, still 19 lines, so paging is the same as with the bar below.
  EXPECT_EQ(s[23].substr(0, 8), "Line 19 ");
  EXPECT_EQ(Entry(1).Marks, mkKilled);
  EXPECT_EQ(hk.kit().windows().Depth(), 0);
}

TEST_F(ReaderTest, PagingAndMovingOn) {
  // PgUp at the top beeps; Enter pages; PgDn at the end beeps; Enter at the end goes on.
  const ReadOutcome out = Read(1, {pf::kKeyPgUp, pf::kKeyEnter, pf::kKeyPgDn, pf::kKeyEnter,
                                   pf::CharKey('-'), pf::CharKey('-'), pf::kKeyEsc});
  // The second '-' finds the first message already showing and gives the third beep, so the reader
  // leaves from position 1.
  EXPECT_EQ(out.exit_code, kLeftList);
  EXPECT_EQ(out.position, 1);
  EXPECT_EQ(hk.backend().Bells(), 3);
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[2][4].substr(0, 8), "Line 20 ");
  EXPECT_EQ(frames[2][15].substr(0, 18), "[ End of Message ]");
  EXPECT_EQ(frames[4][2].substr(49, 16), "Reading # 2 of 3");
  EXPECT_NE(Entry(2).Status & stRead, 0);
  EXPECT_EQ(Entry(3).Status & stRead, 0);
}

// The three keys all mean "next message". At the last one the first two only beep, and the third
// leaves for the next conference with the position unchanged.
TEST_F(ReaderTest, PlusAtTheLastMessageBeepsTwiceThenLeaves) {
  const ReadOutcome out = Read(3, {pf::CharKey('+'), pf::kKeyGreyPlus, pf::kKeyRight});
  EXPECT_EQ(out.exit_code, kNextConference);
  EXPECT_EQ(out.position, 3);
  EXPECT_EQ(hk.backend().Bells(), 2);
  EXPECT_NE(Entry(3).Status & stRead, 0);
}

// K and T flip their mark in either case of the letter. The second read kills again and so takes
// the mark off, leaving the tag alone.
TEST_F(ReaderTest, MarksFlipAndAutoAdvanceStopsAtTheEnd) {
  Read(1, {pf::CharKey('k'), pf::CharKey('T'), pf::kKeyEsc});
  EXPECT_EQ(Entry(1).Marks, mkKilled | mkTagged);
  EXPECT_TRUE(Shown("TMKM"));
  Read(1, {pf::CharKey('K'), pf::kKeyEsc});
  EXPECT_EQ(Entry(1).Marks, mkTagged);

  config.Set(config::kAutoAdvanceOnTagMail, true);
  // The bell count runs on through the test, so the one beep is measured from here. The first 't'
  // tags message 2 and moves to 3; the second tags 3 and beeps, having nowhere to go.
  const int bells = hk.backend().Bells();
  const ReadOutcome out = Read(2, {pf::CharKey('t'), pf::CharKey('t'), pf::kKeyEsc});
  EXPECT_EQ(out.position, 3);  // moved on once, then stayed at the last message
  EXPECT_EQ(out.exit_code, kLeftList);
  EXPECT_EQ(Entry(2).Marks, mkTagged);
  EXPECT_EQ(Entry(3).Marks, mkTagged);
  EXPECT_EQ(hk.backend().Bells(), bells + 1);
}

// Both menus have the same order: this message, clear all, set all. Each Down moves one entry, so
// Enter alone takes the first and two Downs the third.
TEST_F(ReaderTest, KillAndTagMenus) {
  std::vector<std::string> title_rows;
  // Alt-K, third entry: every listed message killed; Alt-T, first entry: this one tagged.
  Read(2, {pf::kKeyAltK, pf::kKeyDown, pf::kKeyDown, pf::kKeyEnter, pf::kKeyAltT, pf::kKeyEnter,
           pf::kKeyEsc});
  EXPECT_EQ(Entry(1).Marks, mkKilled);
  EXPECT_EQ(Entry(2).Marks, mkKilled | mkTagged);
  EXPECT_EQ(Entry(3).Marks, mkKilled);
  EXPECT_TRUE(Shown("[ Kill Marks ]"));
  EXPECT_TRUE(Shown("Mark every listed message for deletion"));
  EXPECT_TRUE(Shown("TMKM"));
  // Alt-T, set all; Alt-K, clear all.
  Read(1, {pf::kKeyAltT, pf::kKeyDown, pf::kKeyDown, pf::kKeyEnter, pf::kKeyAltK, pf::kKeyDown,
           pf::kKeyEnter, pf::kKeyEsc});
  // Clearing all kill marks leaves the tags just set: the two marks are separate bits and each
  // menu touches only its own.
  for (std::int32_t n = 1; n <= 3; ++n) EXPECT_EQ(Entry(n).Marks, mkTagged) << n;
  EXPECT_TRUE(Shown("[ Tags ]"));
}

TEST_F(ReaderTest, QuotingIntoAReply) {
  std::vector<std::string> calls;
  // Records the reply kind, the message number and the file to start from; the path is empty when
  // the picked lines are declined.
  env->actions.reply = [&](char kind, const ReaderMessage& m, const std::filesystem::path& start) {
    calls.push_back(std::string(1, kind) + " " + std::to_string(m.entry.MsgNumber) + " " +
                    start.filename().string());
  };
  // Q on rows 1 and 3, then X; the buffer is offered and taken.
  Read(1, {pf::CharKey('q'), pf::kKeyDown, pf::kKeyDown, pf::CharKey('Q'), pf::CharKey('x'),
           pf::CharKey('Y'), pf::CharKey('r'), pf::CharKey('N'), pf::kKeyEsc});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "X 1 Pbuffer.txt");
  EXPECT_EQ(calls[1], "R 1 ");
  EXPECT_EQ(test::ReadText(dir / "Pbuffer.txt"), " JS> Line 1\r\n JS> Line 3\r\n");
  EXPECT_TRUE(Shown("Start your reply with the lines you picked?"));
  // Showing another message deletes the buffer.
  Read(1, {pf::CharKey('+'), pf::kKeyEsc});
  EXPECT_FALSE(std::filesystem::exists(dir / "Pbuffer.txt"));
}

// With 5000 bytes free the reader reports 100 and still starts the new message; with 3999 it
// reports 101 and does not, so the count stays at 1.
TEST_F(ReaderTest, LowDiskSpace) {
  int written = 0;
  env->actions.new_message = [&](const ReaderMessage&) { ++written; };
  free_disk = 5000;
  Read(1, {pf::CharKey('e'), pf::kKeyEsc});
  EXPECT_EQ(written, 1);
  EXPECT_EQ(reports, std::vector<std::string>{"100"});
  free_disk = 3999;
  reports.clear();
  Read(1, {pf::CharKey('e'), pf::kKeyEsc});
  EXPECT_EQ(written, 1);
  EXPECT_EQ(reports, std::vector<std::string>{"101"});
}

TEST_F(ReaderTest, UnconnectedActionsSaySo) {
  // Each notice waits for a key of its own, so the Enter after it closes the notice and does not
  // turn the page.
  Read(1, {pf::CharKey('f'), pf::kKeyEnter, pf::CharKey('p'), pf::kKeyEnter, pf::kKeyEsc});
  EXPECT_TRUE(Shown("Forwarding cannot be started from here."));
  EXPECT_TRUE(Shown("Printing cannot be started from here."));
}

TEST_F(ReaderTest, SaveAndProcessExportTheMessage) {
  std::vector<std::string> commands;
  std::vector<std::string> exports;
  // The export is read while the command runs, because both commands use the same EMAIL.TXT and
  // the second export replaces the first.
  env->actions.run_command = [&](const std::string& command) {
    commands.push_back(command);
    exports.push_back(test::ReadText(dir / "EMAIL.TXT"));
    return config::RunResult{};
  };
  env->actions.choose_process_command = [](const ReaderMessage&) {
    return std::optional<std::string>("proc /nh %1");
  };
  config.Set(config::kSaveFileCabinetProgram, "save %1");
  Read(3, {pf::CharKey('s'), pf::CharKey('d'), pf::kKeyEsc});
  const std::string file = (dir / "EMAIL.TXT").string();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "save " + file);
  // "/nh" is taken out of the command, leaving two blanks, and makes the export hold the text
  // without header lines. The plain comparison needs a scratch path without blanks, as a name with
  // one would be quoted.
  EXPECT_EQ(commands[1], "proc  " + file);
  EXPECT_EQ(exports[0],
            "PMF-1 Caldin Pondra V4.01P\r\nDATE: 960111100000\r\nFROM: John Smith\r\n"
            "TO:   Test User\r\nSUBJ: Subject 3\r\n\r\nShort.\r\n");
  EXPECT_EQ(exports[1], "Short.\r\n");
}

TEST_F(ReaderTest, FormsTaglinesAndTheEditor) {
  std::vector<std::string> forms;
  env->actions.fill_form = [&](const std::filesystem::path& file, const ReaderMessage& m) {
    forms.push_back(file.filename().string() + " " + std::to_string(m.entry.MsgNumber));
  };
  // Gets the line to save and returns the name of the file it went to, which replaces %s in the
  // notice; no value means nothing was saved.
  env->actions.steal_tagline = [](std::string_view line) {
    return line.substr(0, 6) == "Short." ? std::optional<std::string>("STOLEN.LIS") : std::nullopt;
  };
  std::vector<std::string> edited;
  env->actions.edit_file = [&](const std::filesystem::path& file, std::string_view title) {
    edited.push_back(file.filename().string() + " " + std::string(title));
  };
  // The form is declined once and accepted once, so only one is recorded. Enter closes the tagline
  // notice, then q picks the line that Alt-Q opens in the editor.
  Read(3, {pf::kKeyAltF, pf::CharKey('N'), pf::kKeyAltF, pf::CharKey('Y'), pf::kKeyAltS,
           pf::kKeyEnter, pf::CharKey('q'), pf::kKeyAltQ, pf::kKeyEsc});
  EXPECT_EQ(forms, std::vector<std::string>{"EMAIL.FRM 3"});
  EXPECT_TRUE(Shown("Fill in the form?"));
  EXPECT_EQ(test::ReadText(dir / "EMAIL.FRM").substr(0, 26), "PMF-1 Caldin Pondra V4.01P");
  EXPECT_TRUE(Shown("Tagline saved to STOLEN.LIS."));
  EXPECT_EQ(edited, std::vector<std::string>{"Pbuffer.txt [ Rirored Quoter Buffer ]"});
  EXPECT_EQ(test::ReadText(dir / "Pbuffer.txt"), " JS> Short.\r\n");
}

TEST_F(ReaderTest, ColoursAnsiAndKeywords) {
  std::vector<std::string> coded;
  env->drawing.colour_coded_line = [&](pf::Screen&, pf::ScreenPos pos, std::string_view line,
                                       pf::Attr) {
    coded.push_back(std::to_string(pos.row) + ":" + std::string(line));
  };
  std::vector<std::string> ansi;
  env->drawing.ansi_page = [&](pf::Screen&, const pf::ScreenRect& area,
                               std::span<const std::string_view> lines, pf::Attr colour) {
    // One call for the page: its rows from the first text row, its lines in order.
    int row = area.top;
    for (const std::string_view line : lines) {
      ansi.push_back(std::to_string(row) + (row == area.top ? "*" : " ") + std::string(line));
      ++row;
    }
    EXPECT_EQ(colour, env->colours.quote);
  };
  // The environment keeps only a pointer, so the words must live until the reads are over. The
  // upper-case WORLD matches "world" in the text.
  const std::vector<std::string> keywords{"WORLD"};
  env->keywords = &keywords;
  Read(2, {pf::kKeyEsc});
  EXPECT_EQ(hk.backend().At(5, 1).attr, env->colours.quote);
  EXPECT_EQ(hk.backend().At(6, 1).attr, env->colours.text);
  // In "hello world" the word covers columns 7 to 11, so column 7 is highlighted and column 12 is
  // back in the text colour.
  EXPECT_EQ(hk.backend().At(6, 7).attr, env->colours.highlight);
  EXPECT_EQ(hk.backend().At(6, 12).attr, env->colours.text);
  EXPECT_EQ(coded, std::vector<std::string>{"7:@X1Ecoloured"});
  EXPECT_TRUE(ansi.empty());
  // The 'a' key switches ANSI mode on, and whole pages then go to ansi_page, which was not called
  // before.
  Read(2, {pf::CharKey('a'), pf::kKeyEsc});
  ASSERT_GE(ansi.size(), 3u);
  EXPECT_EQ(ansi[0], "5*JS> quoted words");
  EXPECT_EQ(ansi[1], "6 hello world");
  EXPECT_TRUE(run.ansi);
}

TEST_F(ReaderTest, AnsiModeShowsOneLineFewer) {
  run.initialised = true;
  run.ansi = true;
  Read(1, {pf::kKeyPgDn, pf::kKeyEsc});
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0][21].substr(0, 8), "Line 18 ");
  EXPECT_EQ(frames[0][22], std::string(80, ' '));
  EXPECT_EQ(frames[1][4].substr(0, 8), "Line 19 ");
}

TEST_F(ReaderTest, ReplyMarksAndTheMouse) {
  // Message 1 has both files and shows YOU REPLIED; message 2 has only the held one. Either kind
  // sets stReplied in the index.
  test::WriteText(dir / ("!R" + list.At(1).ReplyKey), "x");
  test::WriteText(dir / ("$R" + list.At(1).ReplyKey), "x");
  test::WriteText(dir / ("$R" + list.At(2).ReplyKey), "x");
  // A click on Kill selects it, a second one kills; a click in the text goes on; the right
  // button leaves.
  hk.backend().PushClick({24, 10});
  hk.backend().PushClick({24, 10});
  hk.backend().PushClick({10, 10});  // Enter: the next page of message 1
  hk.backend().PushClick({24, 59});
  hk.backend().PushClick({24, 59});  // '+'
  hk.backend().PushClick({10, 10}, pf::kKeyMouseRight);
  const ReadOutcome out = ReadMessages(*env, list, 1, false);
  EXPECT_EQ(out.exit_code, kLeftList);
  EXPECT_EQ(out.position, 2);
  EXPECT_EQ(Entry(1).Marks, mkKilled);
  EXPECT_NE(Entry(1).Status & stReplied, 0);
  EXPECT_NE(Entry(2).Status & stReplied, 0);
  EXPECT_EQ(frames[0][3].substr(69, 11), "YOU REPLIED");
  EXPECT_EQ(frames.back()[3].substr(69, 11), "HELD REPLY ");
  EXPECT_EQ(hk.backend().At(4, 70).attr, env->colours.replied);
}

TEST_F(ReaderTest, ScriptLinesAndForms) {
  // The scripted-window facility consumes "hello world" and asks for a form; W turns
  // scripts off, and the line shows again.
  env->offer_script_line = [this](std::string_view line) {
    // False leaves the line in the message text; true takes it out, and the lines below move up.
    if (line != "hello world") return false;
    run.form_pending = true;
    run.form_name = "Fill in the survey?";
    return true;
  };
  int forms = 0;
  env->actions.fill_form = [&](const std::filesystem::path&, const ReaderMessage&) { ++forms; };
  // The script windows go when the message is shown, drawn again from its start by W,
  // and left.
  int closed = 0;
  env->close_script_windows = [&closed] { ++closed; };
  Read(2, {pf::CharKey('Y'), pf::CharKey('w'), pf::kKeyEsc});
  EXPECT_EQ(closed, 3);
  // After W the line is no longer offered, so the form is not asked for a second time.
  EXPECT_EQ(forms, 1);
  EXPECT_TRUE(Shown("Fill in the survey?"));
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0][5].substr(0, 14), "@X1Ecoloured  ");  // took the consumed line's row
  EXPECT_EQ(frames[2][5].substr(0, 11), "hello world");
  EXPECT_TRUE(config.Get(config::kSkipMailDotCommands));
}

TEST_F(ReaderTest, KeptScriptWindowsPlayThrough) {
  // While script windows are kept, the text area is not cleared and the pages follow one
  // another as long as no key waits.
  run.keep_script_windows = true;
  // One poll without a key comes before the Esc, so the first page finds nothing waiting and the
  // second is drawn at once.
  hk.backend().PushIdle(1);
  Read(1, {pf::kKeyEsc});
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back()[4].substr(0, 8), "Line 20 ");
  EXPECT_EQ(frames.back()[20].substr(0, 8), "Line 17 ");  // left from the first page
}

TEST_F(ReaderTest, HostileTextStaysInsideTheTextArea) {
  // A 60000-character line, an escape sequence that never ends, bad colour codes, control
  // characters and a NUL: the header and the bar are untouched whatever is drawn.
  std::string text = std::string(60000, 'x') + "\xE3\x1b[" + std::string(300, '1') + "\xE3";
  // The literal is split before "before NUL" because a hex escape takes every hex digit that
  // follows: joined, the b and e would become part of \xE3.
  text +=
      "@Xzz@X1@1G@\xE3\x07\x08\x0C\x1b\xE3"
      "before NUL";
  // The NUL is appended as a single character, since += with a literal stops at its first NUL.
  text.push_back('\0');
  text += "after NUL";
  FixtureMessage m;
  m.from = "Evil\x01\x1b[2J";
  m.text = text;
  test::ScratchDir other;
  Packet hostile;
  testing::FillConferences({{1, "General"}}, hostile);
  testing::FillPacket(other.path(), {m}, hostile);
  ListEnvironment list_env(hk.kit(), hostile, config, language, other.path());
  MarkConference(hostile.index, hostile.conferences, 1, {});
  MessageList one;
  ASSERT_EQ(BuildList(list_env, 1, 0, one), 1);
  // Uses the same screen and run state as the fixture, so the poll hook set up there records these
  // frames too.
  ReaderEnvironment hostile_env(hk.kit(), hostile, config, language, other.path(), run);
  env->drawing.colour_coded_line = [](pf::Screen& screen, pf::ScreenPos pos, std::string_view line,
                                      pf::Attr colour) {
    screen.Write(pos, line.substr(0, 80), colour);
  };
  // Copied only after the drawing hook is set above; the two environments do not share it.
  hostile_env.drawing = env->drawing;
  hk.backend().PushKeys({pf::kKeyPgDn, pf::kKeyPgDn, pf::kKeyPgDn, pf::kKeyEnd, pf::CharKey('a'),
                         pf::kKeyPgDn, pf::kKeyEsc});
  EXPECT_EQ(ReadMessages(hostile_env, one, 1, false).exit_code, kLeftList);
  for (const auto& frame : frames) {
    EXPECT_EQ(frame[1].substr(0, 13), "TO:      ALL ");
    EXPECT_EQ(frame[23].substr(0, 8), " Reply  ");
    EXPECT_EQ(frame[24], std::string(80, ' '));
  }
  EXPECT_FALSE(Shown("after NUL"));
}

TEST_F(ReaderTest, UnreadableMessageIsReported) {
  packet.bundle.Close();
  // No keys are needed: the reader reports number 89 with the text "2" and returns by itself,
  // leaving the message unread.
  const ReadOutcome out = Read(2, {});
  EXPECT_EQ(out.exit_code, kLeftList);
  EXPECT_EQ(reports, std::vector<std::string>{"89:2"});
  EXPECT_EQ(Entry(2).Status & stRead, 0);
}

TEST_F(ReaderTest, SpeechAnnouncements) {
  std::vector<std::string> spoken;
  env->speech = true;
  env->speak = [&](std::string_view text) { spoken.emplace_back(text); };
  env->reader_header_template = "Message %NUM from %FROM. ";
  env->speak_first_page = true;
  env->quoter_prompt = "Press Enter.";
  run.initialised = true;
  run.talking_quoter = true;
  // The first key is already waiting at the prompt, so the page stops after the quoted line and
  // "hello world" is not spoken. Ctrl-F then speaks the sender, k the kill mark, Ctrl-Q and Ctrl-G
  // their new state.
  Read(2,
       {pf::kKeyCtrlF, pf::CharKey('k'), pf::kKeyCtrlQ, pf::kKeyCtrlG, pf::kKeyLeft, pf::kKeyEsc});
  const std::vector<std::string> expected{
      "Message 2 from John Smith. PUBLIC ",
      "Quoting John Smith. ",
      " quoted words ",
      ". End Quote. ",
      "Press Enter.",
  };
  ASSERT_GE(spoken.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(spoken.begin(), spoken.begin() + 5), expected);
  // The prompt waited for a key: Ctrl-F stopped the page and was then acted on.
  EXPECT_EQ(spoken[5], "John Smith");
  EXPECT_EQ(spoken[6], "MESSAGE MARKED FOR DELETION ");
  EXPECT_EQ(spoken[7], "Talking Quoter OFF");
  EXPECT_EQ(spoken[8], "Grammer Mode ON");
  // Five texts from the page and four from the keys make nine, so Left and Esc add nothing.
  EXPECT_EQ(spoken.size(), 9u);
  EXPECT_FALSE(run.talking_quoter);
}

}  // namespace
}  // namespace poread::store
