// Reading a packet in the style of a current Synchronet system in the real program: the
// conference list counts the same messages whether the NDX files are read or MESSAGES.DAT
// is scanned (-SI), vote records left out; the message list and the reader show the full
// names from QWKE lines and HEADERS.DAT; no control line shows as text; UTF-8 text shows
// its accented letters and line drawing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "support/synchronet_packet.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

class SynchronetEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "files");
    test::QwkPacketGen gen;
    test::BuildSynchronetPacket(gen);
    gen.Write(dir_ / "files");
    test::ZipFolder(dir_ / "files", dir_ / "in" / "VERT.QWK");

    config::ConfigRecord record = test::FolderConfig(dir_.path());
    cfg_ = dir_ / "POREAD.CFG";
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  // Starts the program (with `switches`), opens the packet and the conference list.
  std::unique_ptr<TmuxSession> OpenConferenceList(const std::string& switches = "") {
    auto tmux = std::make_unique<TmuxSession>(
        test::ReaderCommand("-C" + cfg_.string() + " " + switches), dir_.path().string());
    EXPECT_TRUE(tmux->WaitFor("VERT.QWK")) << tmux->ScreenText();
    tmux->Keys({"Enter"});
    EXPECT_TRUE(tmux->WaitFor("Read a conference")) << tmux->ScreenText();
    tmux->Keys({"Down", "Enter"});
    EXPECT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
    return tmux;
  }

  void Quit(TmuxSession& tmux) {
    for (int i = 0; i < 6 && !tmux.WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
         ++i) {
      tmux.Keys({"Escape"});
    }
    tmux.Keys({"y"});
    EXPECT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
  }

  ScratchDir dir_;
  fs::path cfg_;
};

TEST_F(SynchronetEndToEnd, CountsAreTheSameOnBothRoads) {
  for (const std::string switches : {"", "-SI"}) {
    SCOPED_TRACE(switches.empty() ? "NDX files" : "-SI");
    auto tmux = OpenConferenceList(switches);
    // Conference total and read counts; 1001 holds three messages and three votes.
    EXPECT_TRUE(tmux->WaitFor("  1001     3     0  ")) << tmux->ScreenText();
    EXPECT_TRUE(tmux->WaitFor("  1002     1     0  ")) << tmux->ScreenText();
    EXPECT_TRUE(tmux->WaitFor("  2001     1     0  ")) << tmux->ScreenText();
    Quit(*tmux);
  }
}

TEST_F(SynchronetEndToEnd, FullNamesNoControlLinesAndAccents) {
  auto tmux = OpenConferenceList();
  ASSERT_TRUE(tmux->WaitFor("Main General Chat")) << tmux->ScreenText();
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Total Msgs :    3")) << tmux->ScreenText();
  // The list: the long sender cut to its column, never running into the To column.
  EXPECT_TRUE(tmux->WaitFor("Bartholomew Fitzgerald- Maximilian Alexander Wo"))
      << tmux->ScreenText();
  // The second message in the reader: the full names and subject as wide as the reader's
  // header shows them (To 30 wide, a long subject 35 and "..."), no control lines.
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("FROM:    Bartholomew Fitzgerald-Hutchinson ")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("TO:      Maximilian Alexander Worthingt ")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("SUBJECT: Re: Upgrading the message base to t..."))
      << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("Thanks, it reads well.")) << tmux->ScreenText();
  const std::string screen = tmux->ScreenText();
  for (const char* raw : {"Subject:", "From:", "@MSGID", "@VIA", "@REPLY", "@TZ", "MSGID:"}) {
    EXPECT_EQ(screen.find(raw), std::string::npos) << raw << "\n" << screen;
  }
  // The UTF-8 message of 1002.
  tmux->Keys({"Escape", "Escape"});
  ASSERT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Total Msgs :    1")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Jos\u00e9 M\u00fcller")) << tmux->ScreenText();
  EXPECT_TRUE(
      tmux->WaitFor("Gr\u00fc\u00dfe aus K\u00f6ln - caf\u00e9, na\u00efve, \"quoted\" "
                    "\u2500\u253c\u2500 \u2551 L\u00f3dz"))
      << tmux->ScreenText();
  tmux->Keys({"Escape", "Escape", "Escape"});
  Quit(*tmux);
}

}  // namespace
}  // namespace poread
