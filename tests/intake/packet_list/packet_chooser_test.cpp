/*
 * Drives the packet chooser on a headless screen and judges it by the name it returns, the rows it
 * draws, the session values it changes and the files it leaves. The fixture builds inbound,
 * outbound and start directories with a session around them, and tests add packets, replies and
 * BBS records to these. Keys are queued before the chooser is called and have to lead it to an
 * end, by opening a packet, by Esc or by a call that quits. A poll callback reads the screen while
 * the chooser waits for a key. The last tests go on from the choice to recognising and unpacking
 * the packet, and the command and call line builders are tested without the fixture.
 */
#include "intake/packet_list/packet_chooser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "intake/intake_test_env.h"
#include "intake/lifecycle/packet_lifecycle.h"
#include "intake/packet_list/bbs_info.h"
#include "intake/packet_list/bbs_info_screen.h"
#include "intake/packet_list/packet_selection.h"
#include "platform/kit/headless.h"
#include "platform/os/dos_time.h"
#include "support/test_support.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using platform::DateTime;
using platform::HeadlessBackend;
using platform::Key;
using test::ReadText;
using test::ScratchDir;
using test::WriteText;

// Gives the file a fixed time, so the dates in the expected lines do not depend on when the test
// runs.
void SetFileTime(const fs::path& file, const DateTime& dt) {
  const std::time_t t = platform::ToTimeT(dt);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Reports as plain records: what a test can check without a report file.
class RecordingView final : public session::ReportView {
 public:
  // Notices and window titles go into one list in order of arrival, so the last element is the
  // latest of either kind. The other calls leave no trace.
  void Notice(const std::string& text, int) override { notices.push_back(text); }
  void Open(const session::ReportWindow& window) override { notices.push_back(window.title); }
  void Line(int, const std::string&) override {}
  void WaitKey() override {}
  void ClearBody() override {}
  void Close() override {}
  void Speak(const std::string&) override {}
  std::vector<std::string> notices;
};

const DateTime kPacketTime{2024, 3, 9, 14, 30, 0};

// Gives each test fresh directories, a session, a headless screen and a view. Tests change s_
// after env_ has been made from it and expect the chooser to see the change, so env_ has to reach
// the session itself and not a snapshot.
class ChooserTest : public ::testing::Test {
 protected:
  ChooserTest() {
    // A long base, so the directories line has to shorten both paths.
    fs::create_directory(base_);
    for (const char* d : {"in", "out", "start"}) fs::create_directory(base_ / d);
    // Directory values end in a slash, because file names are appended to them directly, as the
    // expected call line does further down.
    s_.startup_path = (base_ / "start").string() + "/";
    s_.inbound_dir = (base_ / "in").string() + "/";
    s_.outbound_dir = (base_ / "out").string() + "/";
    s_.work_dir = s_.startup_path + "WORK/";
    s_.menu_file = s_.def_menu_file = std::string(POREAD_SOURCE_DIR) + "/data/CPMENU.LIB";
    s_.poert_file = (dir_ / "no-report-file").string();
    // The search path uses semicolons between directories, so the colons of PATH are replaced:
    // /usr/bin:/bin becomes /usr/bin;/bin.
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    std::replace(path.begin(), path.end(), ':', ';');
    s_.search_path = path;
    LoadLanguage({});
    // The options start switched off and a test turns on the one it is about. File check in
    // particular would drop the packets made here, since their content is plain letters and no
    // archive.
    s_.config.Set(config::kPacketListFileCheck, false);
    s_.config.Set(config::kAddDrivesDirsToLoader, false);
    s_.config.Set(config::kUseArchiverDetector, false);
    s_.config.Set(config::kUseRepExtensionOnly, false);
    s_.config.Set(config::kSearchSpecification, "*.QWK *.ZIP");
    s_.config.Set(config::kCrashCallPath, (base_ / "start").string());
  }

  // The shipped language file with some texts replaced.
  void LoadLanguage(const std::vector<std::pair<int, std::string>>& changes) {
    // Replaces single texts and loads the result, so the remaining messages stay as shipped.
    // Number 179 becomes the key MSG179, and the pattern takes the rest of that line. The pattern
    // starts with a line break, so an entry on the very first line would not be found. A dollar
    // sign in a replacement has a special meaning to regex_replace and would have to be doubled.
    std::string text = ReadText(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    for (const auto& [number, value] : changes) {
      char key[8];
      std::snprintf(key, sizeof key, "MSG%03d", number);
      text = std::regex_replace(text, std::regex(std::string("\n") + key + " [^\n]*"),
                                std::string("\n") + key + " " + value);
    }
    WriteText(dir_ / "lang.def", text);
    ASSERT_EQ(s_.language.Load((dir_ / "lang.def").string()).code, session::kLanguageLoaded);
  }

  fs::path In(const std::string& name) { return base_ / "in" / name; }
  fs::path Out(const std::string& name) { return base_ / "out" / name; }
  fs::path Start(const std::string& name) { return base_ / "start" / name; }
  // The 2000 bytes show as 2K in the list. The time is set last because writing would move it.
  void Packet(const std::string& name, const DateTime& when = kPacketTime) {
    WriteText(In(name), std::string(2000, 'p'));
    SetFileTime(In(name), when);
  }
  void Bif(const std::string& name, const std::string& phone) {
    BbsInfoRec rec;
    rec.RemoteHostId = "TESTBBS";
    rec.SystemName = "Test Board";
    rec.PhoneNumber = phone;
    ASSERT_EQ(WriteBbsInfo(In(name), rec), 0);
  }

  // The search specification is read from the configuration at each call, so a test may change it
  // between two choices. An empty result means that no packet was chosen.
  std::string Choose(ChooserSpeech* speech = nullptr) {
    return ChoosePacket(env_, s_.config.Get(config::kSearchSpecification), speech);
  }
  // The screen as it stands when the chooser first waits for a key.
  std::vector<std::string> FirstFrame() {
    // The callback runs at each wait for a key, and the check for an empty frame keeps only the
    // first screen. Rows count from 1 but the vector from 0, so frame[2] is row 3.
    auto frame = std::make_shared<std::vector<std::string>>();
    keys().OnPoll([frame](HeadlessBackend& b) {
      if (!frame->empty()) return;
      for (int row = 1; row <= b.FrameRows(); ++row) frame->push_back(b.RowText(row));
    });
    // Esc is queued before the call, as the chooser would otherwise have no key to end on.
    keys().PushKey(platform::kKeyEsc);
    Choose();
    // Removing the callback keeps it from running during later choices in the same test.
    keys().OnPoll(nullptr);
    return *frame;
  }

  platform::Kit& kit() { return hk_.kit(); }
  HeadlessBackend& keys() { return hk_.backend(); }

  ScratchDir dir_;
  fs::path base_ = dir_.path() / "mail-directories-of-the-packet-chooser";
  testenv::SessionValues s_;
  platform::HeadlessKit hk_{platform::kRows25};
  RecordingView view_;
  // Members are built in the order they are declared. This one uses the kit and the view, so it
  // has to stay below them.
  IntakeEnv env_ = s_.Env(hk_.kit(), view_);
};

TEST_F(ChooserTest, WindowShowsHeaderDirectoriesLinesAndButtons) {
  Packet("BBS.QWK");
  WriteText(Out("BBS.HLD"), "held");
  const std::vector<std::string> frame = FirstFrame();
  ASSERT_EQ(frame.size(), 25u);
  EXPECT_NE(frame[2].find(s_.Text(160)), std::string::npos);  // title in the top frame
  EXPECT_EQ(frame[3].substr(2, 76), s_.Text(161) + std::string(76 - s_.Text(161).size(), ' '));
  // Each path gets 35 columns with two blanks between them. A long path loses its front, so the
  // end that tells the directories apart stays visible: the second path starts at 2 + 35 + 2 = 39,
  // and its last four columns, from 31 on, read "out/".
  EXPECT_EQ(frame[4].substr(2, 3), "...");
  EXPECT_EQ(frame[4].substr(2 + 35, 2), "  ");
  EXPECT_EQ(frame[4].substr(2 + 35 + 2 + 31, 4), "out/");
  // HM comes from BBS.HLD alone, as there is no BBS.REP. The text is 58 characters long, and 18
  // blanks fill the 76 columns inside the frame.
  EXPECT_EQ(frame[5].substr(2, 76),
            "BBS.QWK      03/09/24  2:30pm   2K  --- NO REP MAIL --- HM" + std::string(18, ' '));
  // 15 list rows, then the buttons on the last inner row.
  EXPECT_EQ(frame[21].substr(5, 70),
            "Open        Tools       BBS Info    Mail Dirs   Call        Exit      ");
  // The values are the left corners of a single-line frame in code page 437. A plain char may be
  // signed and would then compare as negative, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(frame[2][0]), 0xDA);  // the frame from row 3 to 23
  EXPECT_EQ(static_cast<unsigned char>(frame[22][0]), 0xC0);
}

TEST_F(ChooserTest, LargePacketsAndLongNamesKeepTheirColumnsApart) {
  // 4,511,000 bytes and a name of 17 characters: the name column grows to 17 and the
  // header with it; the size keeps a blank before it.
  const std::string name = "fsxnet-2026-a.QWK";
  // Written directly because Packet() has a fixed size of 2000 bytes.
  WriteText(In(name), std::string(4511000, 'p'));
  SetFileTime(In(name), kPacketTime);
  Packet("BBS.QWK");
  const std::vector<std::string> frame = FirstFrame();
  ASSERT_EQ(frame.size(), 25u);
  // The name column is 17 wide plus one blank, so "Packet" is followed by 12 blanks to fill 18
  // columns.
  EXPECT_EQ(frame[3].substr(2, 29), "Packet" + std::string(12, ' ') + "Packet date");
  EXPECT_EQ(frame[5].substr(2, 39), "BBS.QWK" + std::string(11, ' ') + "03/09/24  2:30pm   2K");
  EXPECT_EQ(frame[6].substr(2, 39), name + " 03/09/24  2:30pm 4.5M");
}

TEST_F(ChooserTest, ACutNameIsShownWholeAboveTheButtons) {
  // The list: the long name first (cut to 17 characters and "~"), then BBS.QWK.
  const std::string name = "a-very-long-packet-name.QWK";
  Packet(name);
  Packet("BBS.QWK");
  std::vector<std::string> rows;
  keys().OnPoll([&rows](HeadlessBackend& b) {
    // Row 6 is the first line of the list and row 21 the line above the buttons. One entry is
    // added at each wait for a key.
    rows.push_back(b.RowText(6).substr(2, 18) + "|" + b.RowText(21).substr(2, 30));
  });
  keys().PushKeys({platform::kKeyDown, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "a-very-long-packe~|" + name + "   ");
  // After Down the highlight is on BBS.QWK, whose name fits its column, so the line above the
  // buttons is empty again.
  EXPECT_EQ(rows[1], "a-very-long-packe~|" + std::string(30, ' '));
}

TEST_F(ChooserTest, F1ShowsThePacketListHelp) {
  Packet("BBS.QWK");
  std::vector<std::uint16_t> topics;
  env_.help = [&topics](std::uint16_t topic) { topics.push_back(topic); };
  // The Esc shows that the list carries on after the help call and still has to be left.
  keys().PushKeys({platform::kKeyF1, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(topics, std::vector<std::uint16_t>{kPacketListHelp});
}

TEST_F(ChooserTest, EnterOpensTheHighlightedPacketAndSetsTheDirectories) {
  Packet("A.QWK");
  Packet("B.ZIP");
  keys().PushKeys({platform::kKeyDown, platform::kKeyEnter});
  EXPECT_EQ(Choose(), "B.ZIP");
  EXPECT_EQ(s_.packet_dir, s_.inbound_dir);
  EXPECT_EQ(s_.reply_dir, s_.outbound_dir);
  // The second call starts with the highlight at the top again, so the hot letter opens A.QWK and
  // not the B.ZIP chosen before.
  keys().PushKey(Key{'o'});  // the Open button's hot letter
  EXPECT_EQ(Choose(), "A.QWK");
}

TEST_F(ChooserTest, OneNamedPacketIsTakenWithoutShowingTheList) {
  Packet("ONLY.QWK");
  s_.patterns_overridden = true;
  EXPECT_EQ(Choose(), "ONLY.QWK");
  // No frame was presented at all, which is stronger than the list merely closing at once.
  EXPECT_EQ(keys().Presents(), 0);
  // Taking the single packet uses up the flag. Leaving the list with Esc, as below, keeps it set.
  EXPECT_FALSE(s_.patterns_overridden);

  // With two packets the list is shown.
  Packet("TWO.QWK");
  s_.patterns_overridden = true;
  keys().PushKey(platform::kKeyEsc);
  EXPECT_EQ(Choose(), "");
  EXPECT_GT(keys().Presents(), 0);
  EXPECT_TRUE(s_.patterns_overridden);
}

TEST_F(ChooserTest, EmptyListShowsTheNoticeAndChoosesNothing) {
  auto shown = std::make_shared<std::string>();
  keys().OnPoll([shown](HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) *shown += b.RowText(row);
  });
  // No keys are queued: the notice has to be shown and the call has to return without one.
  EXPECT_EQ(Choose(), "");
  // Only the first 30 characters are looked for, so a longer notice may continue on another row.
  EXPECT_NE(shown->find(s_.Text(121).substr(0, 30)), std::string::npos);

  // A missing directory has to end the same way as an empty one, with no name and no exception.
  s_.inbound_dir = (base_ / "missing").string() + "/";  // a directory that is not there
  EXPECT_EQ(Choose(), "");
}

TEST_F(ChooserTest, CallWithoutBifSaysSoAndDoesNothing) {
  Packet("BBS.QWK");
  auto shown = std::make_shared<std::string>();
  keys().OnPoll([shown](HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) *shown += b.RowText(row);
  });
  // The letter c asks for the call, Enter closes the message, and Esc leaves the list, which is
  // still running.
  keys().PushKeys({Key{'c'}, platform::kKeyEnter, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  EXPECT_NE(shown->find("There is nothing to call: BBS.BIF"), std::string::npos);
  EXPECT_FALSE(s_.quit);
  EXPECT_FALSE(fs::exists(Start("PONDRA.CLO")));
}

TEST_F(ChooserTest, CallAsksFirstThenWritesTheLineAndQuits) {
  Packet("BBS.QWK");
  Bif("BBS.BIF", "1 555 0100");
  WriteText(Start("PONDRA.CLO"), "earlier line\n");
  auto shown = std::make_shared<std::string>();
  keys().OnPoll([shown](HeadlessBackend& b) {
    for (int row = 1; row <= b.FrameRows(); ++row) *shown += b.RowText(row);
  });
  // No keeps the program running and writes nothing.
  keys().PushKeys({Key{'c'}, Key{'n'}, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  EXPECT_NE(shown->find("Note a call to Test Board"), std::string::npos);
  EXPECT_FALSE(s_.quit);
  EXPECT_EQ(ReadText(Start("PONDRA.CLO")), "earlier line\n");

  // No Esc follows here, because the yes itself ends the chooser. It returns no name, and the quit
  // flag tells this apart from plain leaving.
  keys().PushKeys({Key{'c'}, Key{'y'}});
  EXPECT_EQ(Choose(), "");
  EXPECT_TRUE(s_.quit);
  // The new line goes after the existing one. Blanks separate its fields, so those within the
  // phone number become dashes: "1 555 0100" is written as "1-555-0100". Then come the id and the
  // paths of packet, reply and BBS record.
  EXPECT_EQ(ReadText(Start("PONDRA.CLO")), "earlier line\n1-555-0100 TESTBBS " + s_.inbound_dir +
                                               "BBS.QWK " + s_.outbound_dir + "BBS.REP " +
                                               s_.inbound_dir + "BBS.BIF\n");
}

TEST_F(ChooserTest, RenameMovesAllFourFiles) {
  Packet("BBS.QWK");
  WriteText(Out("BBS.REP"), "reply");
  WriteText(Out("BBS.HLD"), "hold");
  Bif("BBS.BIF", "");
  keys().PushKey(Key{'t'});  // tools
  // Seven steps down from the first item reach the eighth.
  for (int i = 0; i < 7; ++i) keys().PushKey(platform::kKeyDown);
  keys().PushKey(platform::kKeyEnter);  // item 8: rename
  // Clears the old name from the field; the typed text would otherwise be added to it.
  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("NEW.QWK");
  keys().PushKeys({platform::kKeyTab, platform::kKeyF10, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  for (const fs::path& gone : {In("BBS.QWK"), Out("BBS.REP"), Out("BBS.HLD"), In("BBS.BIF")}) {
    EXPECT_FALSE(fs::exists(gone)) << gone;
  }
  EXPECT_TRUE(fs::exists(In("NEW.QWK")));
  // Comparing the contents shows that the files were carried over and not created anew. Each keeps
  // its extension and takes only the new stem.
  EXPECT_EQ(ReadText(Out("NEW.REP")), "reply");
  EXPECT_EQ(ReadText(Out("NEW.HLD")), "hold");
  EXPECT_EQ(ReadBbsInfo(In("NEW.BIF")).record.RemoteHostId, "TESTBBS");
}

TEST_F(ChooserTest, RenameRefusesToOverwrite) {
  Packet("BBS.QWK");
  Packet("OTHER.QWK");
  keys().PushKey(Key{'t'});
  for (int i = 0; i < 7; ++i) keys().PushKey(platform::kKeyDown);
  keys().PushKey(platform::kKeyEnter);
  keys().PushKey(platform::kKeyCtrlY);
  // Typed in lower case on purpose: the name has to count as taken by OTHER.QWK even where the
  // file system heeds case.
  keys().PushText("other.qwk");
  // Two Escs are needed, against one after a successful rename, because the refusal leaves one
  // more thing to close before the list.
  keys().PushKeys({platform::kKeyF10, platform::kKeyEsc, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  EXPECT_TRUE(fs::exists(In("BBS.QWK")));
  EXPECT_EQ(ReadText(In("OTHER.QWK")).size(), 2000u);
}

TEST_F(ChooserTest, DeleteToolsRemoveTheirFiles) {
  Packet("BBS.QWK");
  Packet("KEEP.QWK");
  WriteText(Out("BBS.REP"), "reply");
  WriteText(Out("BBS.HLD"), "hold");
  // Item 1 on BBS.QWK; then Enter opens what is highlighted, not the tools again.
  keys().PushKeys({Key{'t'}, platform::kKeyEnter, platform::kKeyEnter});
  EXPECT_EQ(Choose(), "KEEP.QWK");
  EXPECT_FALSE(fs::exists(In("BBS.QWK")));
  EXPECT_FALSE(fs::exists(Out("BBS.HLD")));
  // The first tool removes the packet and its hold file but leaves the reply, which may still hold
  // unsent mail.
  EXPECT_TRUE(fs::exists(Out("BBS.REP")));
  EXPECT_TRUE(fs::exists(In("KEEP.QWK")));
}

TEST_F(ChooserTest, UserCommandGetsEveryNameQuoted) {
  // The text before the first bar is the title and the rest is the command. The command has a bar
  // of its own in the printf format, so only the first one may split.
  LoadLanguage({{179, "Write names|printf '%s|%s' %opp %rep > %outbox/names.txt"}});
  // To a shell, the semicolon and the $( ) would each start a touch command. If the name went in
  // unquoted, files called PWNED and PWNED2 would appear.
  const std::string odd = "my bbs;touch PWNED $(touch PWNED2).QWK";
  Packet(odd);
  keys().PushKey(Key{'t'});
  for (int i = 0; i < 8; ++i) keys().PushKey(platform::kKeyDown);  // past the divider
  keys().PushKeys({platform::kKeyEnter, platform::kKeyEsc});
  EXPECT_EQ(Choose(), "");
  // The reply does not exist, yet its name is still passed on: the packet's stem with the
  // extension REP.
  EXPECT_EQ(ReadText(Out("names.txt")), odd + "|my bbs;touch PWNED $(touch PWNED2).REP");
  EXPECT_FALSE(fs::exists(Start("PWNED")));
  EXPECT_FALSE(fs::exists(Start("PWNED2")));
}

TEST_F(ChooserTest, DirectoryEntriesMoveTheChooser) {
  s_.config.Set(config::kAddDrivesDirsToLoader, true);
  Packet("TOP.QWK");
  fs::create_directory(In("sub"));
  WriteText(In("sub") / "DEEP.QWK", "x");
  // TOP.QWK, [DIRECTORY] .., [DIRECTORY] sub
  keys().PushKeys({platform::kKeyDown, platform::kKeyDown, platform::kKeyEnter});
  keys().PushKey(platform::kKeyEnter);
  EXPECT_EQ(Choose(), "DEEP.QWK");
  EXPECT_EQ(s_.packet_dir, (base_ / "in" / "sub").string() + "/");
  // Moving by an entry sets the inbound and outbound directories as well, so both point to the new
  // place.
  EXPECT_EQ(s_.inbound_dir, s_.packet_dir);
  EXPECT_EQ(s_.outbound_dir, s_.packet_dir);
}

TEST_F(ChooserTest, TalkingCursorAnnouncesEachLine) {
  Packet("A.QWK");
  Packet("B.QWK");
  s_.speech = true;
  ChooserSpeech speech;
  speech.talking_cursor = true;
  // The first text is spoken for the packet, with %PKT replaced by its name, and the third when
  // there is no reply. The second and fourth stay silent here, as neither packet has a reply or a
  // hold file.
  speech.loader_lines = {"Packet %PKT", "Reply %RWHEN", "No reply", "Held"};
  std::vector<std::string> said;
  speech.speak = [&said](const std::string& text) { said.push_back(text); };
  keys().PushKeys({platform::kKeyDown, platform::kKeyRight, platform::kKeyUp, platform::kKeyUp,
                   platform::kKeyEsc});
  EXPECT_EQ(Choose(&speech), "");
  // Opening, Down; the move between buttons skips the next line; Up at the top says nothing.
  EXPECT_EQ(said,
            (std::vector<std::string>{"Packet A.QWK", "No reply", "Packet B.QWK", "No reply"}));
}

TEST_F(ChooserTest, BbsFileListGivesItsSearchSpecification) {
  Packet("A.QWK");
  Packet("B.ZIP");
  BbsInfoRec rec;
  rec.RemoteHostId = "ZIPBBS";
  rec.SystemName = "Zip Board";
  rec.SearchSpec = "*.ZIP";
  ASSERT_EQ(WriteBbsInfo(Start("ZIP.BIF"), rec), 0);
  // Too short to be a record. The list of boards has to come up in spite of it.
  WriteText(Start("BAD.BIF"), "short");
  s_.bbs_file_first = true;
  auto rows = std::make_shared<std::vector<std::string>>();
  keys().OnPoll([rows](HeadlessBackend& b) {
    if (rows->empty()) {
      for (int row = 1; row <= b.FrameRows(); ++row) rows->push_back(b.RowText(row));
    }
  });
  // The first Enter takes the board and the second the first packet. With the configured "*.QWK
  // *.ZIP" that would be A.QWK, so B.ZIP proves that the board's own "*.ZIP" was used.
  keys().PushKeys({platform::kKeyEnter, platform::kKeyEnter});
  EXPECT_EQ(Choose(), "B.ZIP");
  std::string all;
  for (const std::string& r : *rows) all += r + "\n";
  EXPECT_NE(all.find("ZIPBBS   - Zip Board"), std::string::npos) << all;
}

TEST(PacketCommandTest, MacrosAreQuotedAndReplacedOnce) {
  PacketCommandNames names{"/in/", "/out dir/", "A.QWK", "A.REP", "A.BIF", "A.HLD"};
  // Directories lose their final slash, so "/in/" becomes '/in' and the command supplies the slash
  // itself. Only the first %opp is replaced; the second stays as typed.
  EXPECT_EQ(ExpandPacketCommand("x %inbox/%opp %outbox %rep %bif %hold %opp", names),
            "x '/in'/'A.QWK' '/out dir' 'A.REP' 'A.BIF' 'A.HLD' %opp");
  // A name that looks like a macro must not be expanded again. Its apostrophe is written as '\'',
  // which closes the quoted text, adds an escaped quote and opens it again.
  names.packet = "%rep'";
  EXPECT_EQ(ExpandPacketCommand("%opp %rep", names), "'%rep'\\''' 'A.REP'");
}

TEST(CallLineTest, EmptyPhoneIsAQuestionMark) {
  BbsInfoRec rec;
  rec.RemoteHostId = "ID";
  // A directory given with or without a final slash yields exactly one slash. The question mark
  // keeps the number of fields the same when no phone number is known.
  EXPECT_EQ(CallLine(rec, {"/in", "/out/", "P.QWK", "P.REP", "P.BIF", "P.HLD"}),
            "? ID /in/P.QWK /out/P.REP /in/P.BIF");
}

TEST_F(ChooserTest, BbsInfoScreenEditsAndWritesTheFile) {
  BbsInfoRec rec;
  rec.RemoteHostId = "OLD";
  rec.TotalMessages = 200;
  rec.ReadMessages = 50;
  rec.PersonalMessages = 4;
  rec.PersonalRead = 1;
  rec.LastConference = 3;
  rec.LastMessage = 17;
  ASSERT_EQ(WriteBbsInfo(In("X.BIF"), rec), 0);
  auto frame = std::make_shared<std::string>();
  keys().OnPoll([frame](HeadlessBackend& b) {
    if (frame->empty()) {
      for (int row = 1; row <= b.FrameRows(); ++row) *frame += b.RowText(row) + "\n";
    }
  });
  // The screen opens with the host id field active, so clearing and typing change that field
  // without moving first. F10 then stores the record.
  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("NEWID");
  keys().PushKey(platform::kKeyF10);
  EXPECT_TRUE(EditBbsInfo(env_.session, kit(), In("X.BIF")));
  EXPECT_NE(frame->find("[ PACKET SESSION INFORMATION ]"), std::string::npos);
  // 50 of 200 and 1 of 4 both give 25%. With zero totals, as at the end of the test, the
  // percentage and the direct mail part are left out.
  EXPECT_NE(frame->find("Total Msgs: 200  25% read  Total Direct: 4  25% read"), std::string::npos);
  EXPECT_NE(frame->find("Last Area Read : 3  Msg # 17"), std::string::npos);
  const BbsInfoRec back = ReadBbsInfo(In("X.BIF")).record;
  EXPECT_EQ(back.RemoteHostId, "NEWID");
  EXPECT_EQ(back.TotalMessages, 200);

  BbsInfoRec zero;
  EXPECT_EQ(BbsStatisticsLines(zero),
            (std::vector<std::string>{"Total Msgs: 0", "Last Area Read : 0  Msg # 0"}));
}

TEST_F(ChooserTest, UnrecognisedPacketIsDroppedWithProblem19) {
  s_.config.Set(config::kUseArchiverDetector, true);
  // The IDENT line says that a packet of this kind has the bytes 50 4B 03 04 at offset 0, which
  // are "PK\x03\x04", the start of a zip file. GOOD.ZIP below begins with them and JUNK.QWK does
  // not.
  ASSERT_EQ(s_.archivers
                .Parse("ARCHIVER Zip\nEXTENSION ZIP\nIDENT 0,504B0304\nEXTRACT unzip -o %1\n"
                       "ADD zip -m %1\nDELETE zip -d %1\nVIEW unzip -v %1\nEND ARCHIVER\n")
                .status,
            0);
  Packet("JUNK.QWK");
  WriteText(In("GOOD.ZIP"), std::string("PK\x03\x04", 4) + "zip body");
  keys().PushKey(platform::kKeyEnter);  // GOOD.ZIP, the first in name order
  EXPECT_EQ(NewPacketChoice(env_), 0);
  EXPECT_EQ(s_.packet_file, "GOOD.ZIP");
  // The reply's extension follows the packet's, as the setting for REP alone is off in the
  // fixture: a ZIP packet is answered with RIP.
  EXPECT_EQ(s_.reply_file, "GOOD.RIP");
  // Both commands are copied from the archiver that recognised the packet.
  EXPECT_EQ(s_.config.Get(config::kExpansionCommand), "unzip -o %1");
  EXPECT_EQ(s_.config.Get(config::kCompressionCommand), "zip -m %1");

  keys().PushKeys({platform::kKeyDown, platform::kKeyEnter});
  EXPECT_EQ(NewPacketChoice(env_), -1);
  // The earlier choice, GOOD.ZIP, must not linger after a failed one, or later steps would work on
  // the wrong packet.
  EXPECT_TRUE(s_.packet_file.empty());
  ASSERT_FALSE(view_.notices.empty());
  EXPECT_NE(view_.notices.back().find("19"), std::string::npos);
  EXPECT_NE(view_.notices.back().find("JUNK.QWK"), std::string::npos);
}

TEST_F(ChooserTest, SelectAndOpenUnpacksAndTakesTheBbsSettings) {
  const fs::path cwd = fs::current_path();
  s_.config.Set(config::kUseArchiverDetector, true);
  s_.config.Set(config::kUseInternalZipper, true);
  ASSERT_EQ(s_.archivers
                .Parse("ARCHIVER Zip\nEXTENSION ZIP\nIDENT 0,504B0304\nEXTRACT unzip -o %1\n"
                       "ADD zip -m %1\nDELETE zip -d %1\nVIEW unzip -v %1\nEND ARCHIVER\n")
                .status,
            0);
  testenv::WriteZip(In("BBS.QWK"), {{"CONTROL.DAT", "control\r\n"}, {"MESSAGES.DAT", "m"}});
  config::ConfigRecord bbs_config;
  bbs_config.Set(config::kQuoteWidth, 77);
  // Set to differ from the archiver's command on purpose. The quote width has to come from the
  // board's settings, but the expansion command must remain the one that fits the packet's
  // archive.
  bbs_config.Set(config::kExpansionCommand, "other %1");
  ASSERT_EQ(config::SaveConfig(bbs_config, base_ / "BBS.CFG"), 0);
  BbsInfoRec rec;
  // Both names are given without an extension; .CFG and .LIB are added when they are used.
  rec.ConfigFile = (base_ / "BBS").string();
  rec.MenuFile = (base_ / "bbsmenu").string();
  ASSERT_EQ(WriteBbsInfo(In("BBS.BIF"), rec), 0);
  s_.def_cfg_file = "default.cfg";

  keys().PushKey(platform::kKeyEnter);
  PacketLifecycle lifecycle;
  const bool open = lifecycle.SelectAndOpen(env_, true);
  // Opening may leave the process in another directory. It is set back before the first ASSERT,
  // because a failed one returns at once and later tests would start in the wrong place.
  fs::current_path(cwd);
  ASSERT_TRUE(open);
  EXPECT_TRUE(s_.packet_open);
  EXPECT_TRUE(s_.message_base_missing);
  EXPECT_EQ(s_.packet_file, "BBS.QWK");
  EXPECT_TRUE(fs::exists(fs::path(s_.work_dir) / "CONTROL.DAT"));
  EXPECT_EQ(s_.cfg_file, (base_ / "BBS.CFG").string());
  EXPECT_EQ(s_.config.Get(config::kQuoteWidth), 77);
  EXPECT_EQ(s_.config.Get(config::kExpansionCommand), "unzip -o %1");  // this packet's
  EXPECT_EQ(s_.menu_file, (base_ / "bbsmenu.LIB").string());
}

TEST_F(ChooserTest, DirectlyOpenedPacketCannotBeExchanged) {
  s_.direct_open = true;
  PacketLifecycle lifecycle;
  // No key is queued, so the refusal has to come before any list is shown. The single notice
  // carries the number 21.
  EXPECT_FALSE(lifecycle.SelectAndOpen(env_, true));
  ASSERT_EQ(view_.notices.size(), 1u);
  EXPECT_NE(view_.notices[0].find("21"), std::string::npos);
}

}  // namespace
}  // namespace poread::intake
