// The mail tools in the real program, on the demo packet: search for a word, read two of
// the hits, print one to a file, file one in a new cabinet, kill three messages, remove
// the killed mail and quit; the packet opened again holds the other four messages, each
// conference with its count.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

const std::string kMakeDemo = std::string(POREAD_BINARY_DIR) + "/poread-mkdemo";

class MailToolsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(std::system((kMakeDemo + " " + dir_.path().string() + " > /dev/null").c_str()), 0);
    cfg_ = dir_ / "POREAD.CFG";
    config::ConfigRecord record;
    ASSERT_EQ(config::LoadConfig(record, cfg_), 0);
    record.Set(config::kSkipAutoBulletins, true);
    record.Set(config::kUseMouseIfAvailable, false);
    record.Set(config::kMinimizePromptDelays, true);
    record.Set(config::kAutoAdvanceOnTagMail, true);
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  std::unique_ptr<TmuxSession> OpenPacket() {
    auto tmux = std::make_unique<TmuxSession>(test::ReaderCommand("-C" + cfg_.string()),
                                              dir_.path().string());
    EXPECT_TRUE(tmux->WaitFor("DEMO.QWK")) << tmux->ScreenText();
    tmux->Keys({"Enter"});
    // The welcome screen of a packet opened for the first time.
    if (tmux->WaitFor("Press any key to go on", std::chrono::seconds(3))) tmux->Keys({"Escape"});
    EXPECT_TRUE(tmux->WaitFor("Mail  Reply  Packet")) << tmux->ScreenText();
    return tmux;
  }

  ScratchDir dir_;
  fs::path cfg_;
};

TEST_F(MailToolsEndToEnd, SearchReadPrintFileKillRemoveAndReopen) {
  auto tmux = OpenPacket();

  // Search every message for "qwk": three hits, read as keyword mail.
  tmux->Keys({"M-m"});
  ASSERT_TRUE(tmux->WaitFor("Search mail")) << tmux->ScreenText();
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("EASY SEARCH")) << tmux->ScreenText();
  tmux->Type("qwk");
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Total Messages Found      : 3")) << tmux->ScreenText();
  ASSERT_TRUE(tmux->WaitFor("Total Search Time (sec)")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Keyword Mail")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 1 of 3")) << tmux->ScreenText();
  tmux->Keys({"+"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 2 of 3")) << tmux->ScreenText();

  // Print it to a file chosen from the printer list.
  tmux->Keys({"p"});
  ASSERT_TRUE(tmux->WaitFor("printout.txt")) << tmux->ScreenText();
  tmux->Keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 2 of 3")) << tmux->ScreenText();

  // File it in a new cabinet.
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("Cabinet")) << tmux->ScreenText();
  tmux->Keys({"C-y"});
  tmux->Type("keep");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 2 of 3")) << tmux->ScreenText();

  // Kill all three hits (each K goes on to the next one), back to the desktop, remove them.
  tmux->Keys({"-"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 1 of 3")) << tmux->ScreenText();
  tmux->Keys({"k", "k", "k"});
  ASSERT_TRUE(tmux->WaitFor("KM")) << tmux->ScreenText();
  tmux->Keys({"Escape"});
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitFor("Mail  Reply  Packet")) << tmux->ScreenText();
  tmux->Keys({"M-m"});
  ASSERT_TRUE(tmux->WaitFor("Remove killed mail")) << tmux->ScreenText();
  tmux->Keys({"m"});
  ASSERT_TRUE(tmux->WaitFor("for good?")) << tmux->ScreenText();
  tmux->Keys({"y"});
  ASSERT_TRUE(tmux->WaitFor("TOTAL MESSAGES SHREDDED: 3")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Mail  Reply  Packet")) << tmux->ScreenText();
  // Esc goes to the menu bar first (when it is not there yet), then asks to quit.
  tmux->Keys({"Escape"});
  if (!tmux->WaitFor("Quit Caldin Pondra?", std::chrono::seconds(2))) tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitFor("Quit Caldin Pondra?")) << tmux->ScreenText();
  tmux->Keys({"y"});
  ASSERT_TRUE(tmux->WaitFor("POREAD-EXIT=0")) << tmux->ScreenText();

  const std::string printed = test::ReadText(dir_ / "printout.txt");
  EXPECT_EQ(printed.rfind("FORUM:   ", 0), 0u) << printed;
  EXPECT_NE(printed.find("SUBJECT: QWK in 2026?\r\n\r\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("End of Message"), std::string::npos) << printed;
  const std::string cabinet = test::ReadText(dir_ / "keep.cab");
  EXPECT_EQ(cabinet.rfind("FORUM:   ", 0), 0u) << cabinet;
  EXPECT_NE(cabinet.find("SUBJECT: QWK in 2026?\r\n"), std::string::npos) << cabinet;

  // Opened again: 1, 1 and 2 messages left in the three conferences.
  tmux = OpenPacket();
  tmux->Keys({"M-m"});
  ASSERT_TRUE(tmux->WaitFor("Read a conference")) << tmux->ScreenText();
  tmux->Keys({"r"});
  ASSERT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("     0     1     ")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("     1     1     ")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("     2     2     ")) << tmux->ScreenText();
}

}  // namespace
}  // namespace poread
