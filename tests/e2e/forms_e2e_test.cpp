// A message that carries a scripted window and a form, read in the real program: the
// window is drawn over the reader until a key, the form's question comes up after the
// page, and the filled-in form is stored as a reply in the work folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "support/qwk_packet_gen.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

constexpr const char* kScriptedText =
    ".TITLE Welcome\n"
    ".MAK 20 8 60 12\n"
    "A window drawn by the message\n"
    ".PAUSE\n"
    ".REM\n"
    "Below the window.\n"
    ".PFORM Fill in the club survey?\n"
    "STORAGE CLUB.TXT\n"
    "STORAGETYPE FIDO\n"
    "AREANUM CURRENT\n"
    "TO_WHOM Sysop\n"
    "SUBJECT Club survey\n"
    "FIELD\n"
    "PROMPT Favourite board:\n"
    "PXPOS 2\n"
    "PYPOS 2\n"
    "FIELDTYPE X 20\n"
    "ENDFIELD\n";

class FormsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "files");
    test::QwkPacketGen gen;
    gen.Conference(0, "Main");
    gen.Conference(1, "Clubs");
    test::QwkGenMessage m;
    m.conference = 1;
    m.number = "7";
    m.subject = "Survey";
    m.text = kScriptedText;
    gen.Message(m);
    gen.Write(dir_ / "files");
    test::ZipFolder(dir_ / "files", dir_ / "in" / "CLUB.QWK");

    config::ConfigRecord record = test::FolderConfig(dir_.path());
    cfg_ = dir_ / "POREAD.CFG";
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  ScratchDir dir_;
  fs::path cfg_;
};

TEST_F(FormsEndToEnd, ScriptedWindowThenTheFormStoredAsAReply) {
  TmuxSession tmux(test::ReaderCommand("-C" + cfg_.string()), dir_.path().string());
  ASSERT_TRUE(tmux.WaitFor("CLUB.QWK")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();
  tmux.Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Conference Selection")) << tmux.ScreenText();
  tmux.Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Total Msgs :    1")) << tmux.ScreenText();
  tmux.Keys({"PgDn", "Enter"});

  // The window waits for a key over the reader.
  ASSERT_TRUE(tmux.WaitFor("A window drawn by the message")) << tmux.ScreenText();
  EXPECT_TRUE(tmux.WaitFor(" Welcome ")) << tmux.ScreenText();
  tmux.Keys({"Space"});

  // Then the page with the window gone, and the form's question.
  ASSERT_TRUE(tmux.WaitFor("Fill in the club survey?")) << tmux.ScreenText();
  EXPECT_TRUE(tmux.WaitFor("Below the window.")) << tmux.ScreenText();
  EXPECT_EQ(tmux.ScreenText().find("A window drawn by the message"), std::string::npos);
  EXPECT_EQ(tmux.ScreenText().find(".MAK"), std::string::npos);
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Favourite board:")) << tmux.ScreenText();
  tmux.Type("Pondra Central");
  tmux.Keys({"F10"});
  ASSERT_TRUE(tmux.WaitFor("The form was stored as !R7.1")) << tmux.ScreenText();

  const std::string stored = test::ReadText(dir_ / "WORK" / "!R7.1");
  EXPECT_NE(stored.find("Favourite board:  Pondra Central"), std::string::npos) << stored;
  EXPECT_EQ(stored.substr(36, 5), "Sysop");
  EXPECT_EQ(stored.substr(72, 11), "Club survey");
}

}  // namespace
}  // namespace poread
