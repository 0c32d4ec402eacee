// Reading a QWK packet made by other software in the real program: pick a conference,
// read its message, go on to the next conference with "+", read there, quit; the packet
// opened again shows those messages read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

class ReadingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    fixtures_ = test::SharedFixtures();
    if (fixtures_.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::copy_file(fixtures_ / "qwk" / "qwkgen" / "MULTICNF.QWK", dir_ / "in" / "MULTICNF.QWK");
    config::ConfigRecord record = test::FolderConfig(dir_.path());
    cfg_ = dir_ / "POREAD.CFG";
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  // Starts the program and opens the packet from the chooser; the desktop is up after.
  std::unique_ptr<TmuxSession> OpenPacket() {
    auto tmux = std::make_unique<TmuxSession>(test::ReaderCommand("-C" + cfg_.string()),
                                              dir_.path().string());
    EXPECT_TRUE(tmux->WaitFor("MULTICNF.QWK")) << tmux->ScreenText();
    tmux->Keys({"Enter"});
    EXPECT_TRUE(tmux->WaitFor("Read a conference")) << tmux->ScreenText();
    return tmux;
  }

  // Back to the desktop and out (the reading state goes into the packet), then the
  // program started again with the packet's conference list up.
  void QuitAndReopen(std::unique_ptr<TmuxSession>& tmux) {
    for (int i = 0; i < 6 && !tmux->WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
         ++i) {
      tmux->Keys({"Escape"});
    }
    tmux->Keys({"y"});
    ASSERT_TRUE(tmux->WaitFor("POREAD-EXIT=0")) << tmux->ScreenText();
    EXPECT_FALSE(fs::exists(dir_ / "WORK"));
    EXPECT_FALSE(fs::exists(dir_ / "PSESSION.DAT"));
    tmux.reset();
    tmux = OpenPacket();
    tmux->Keys({"Down", "Enter"});
    ASSERT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
  }

  ScratchDir dir_;
  fs::path fixtures_;
  fs::path cfg_;
};

TEST_F(ReadingEndToEnd, ReadOnIntoTheNextConferenceAndFindItReadNextTime) {
  auto tmux = OpenPacket();
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("     0     1     0  "));
  EXPECT_TRUE(tmux->WaitFor("     1     2     0  "));

  // Conference 0, where the bar starts (below the heading): its list, then its one
  // message in the reader.
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Total Msgs :    1")) << tmux->ScreenText();
  tmux->Keys({"PgDn", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 1 of 1")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("This packet contains multiple conferences"));

  // "+" at the last message beeps twice, the third goes on to the next conference.
  tmux->Keys({"+", "+", "+"});
  ASSERT_TRUE(tmux->WaitFor("General Discussion) General Discussion")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 1 of 2")) << tmux->ScreenText();
  tmux->Keys({"+"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 2 of 2")) << tmux->ScreenText();
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitFor("3* Jan-11-26")) << tmux->ScreenText();

  // Back to the desktop and out: the reading state goes into the packet.
  QuitAndReopen(tmux);
  // Opened again, the conference list counts those three messages as read.
  EXPECT_TRUE(tmux->WaitFor("     0     1     1  ")) << tmux->ScreenText();
  EXPECT_TRUE(tmux->WaitFor("     1     2     2  ")) << tmux->ScreenText();
}

// Killed while reading: the mark set before the kill is in the work folder, the next start
// offers the packet back, and quitting straight away stores it into the packet.
TEST_F(ReadingEndToEnd, AKilledSessionKeepsItsMarks) {
  const fs::path pid_file = dir_ / "poread.pid";
  auto tmux = std::make_unique<TmuxSession>("sh -c 'echo $$ > " + pid_file.string() + "; exec " +
                                                test::ReaderProgram() + " -C" + cfg_.string() +
                                                "'; echo POREAD-EXIT=$?; sleep 60",
                                            dir_.path().string());
  ASSERT_TRUE(tmux->WaitFor("MULTICNF.QWK")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Read a conference")) << tmux->ScreenText();
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Total Msgs :    1")) << tmux->ScreenText();
  tmux->Keys({"PgDn", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Reading # 1 of 1")) << tmux->ScreenText();
  tmux->Keys({"Escape"});
  // The state is written within a second or two of the change while the reader waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "MAIL.FDX"));
  const std::string pid = test::ReadText(pid_file);
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -9 " + pid).c_str()), 0);
  ASSERT_TRUE(tmux->WaitFor("POREAD-EXIT=137")) << tmux->ScreenText();
  tmux.reset();
  EXPECT_TRUE(fs::exists(dir_ / "PSESSION.DAT"));

  tmux = std::make_unique<TmuxSession>(test::ReaderCommand("-C" + cfg_.string()),
                                       dir_.path().string());
  ASSERT_TRUE(tmux->WaitFor("A packet was left open last time")) << tmux->ScreenText();
  tmux->Keys({"n"});
  ASSERT_TRUE(tmux->WaitFor("Read a conference")) << tmux->ScreenText();
  QuitAndReopen(tmux);
  EXPECT_TRUE(tmux->WaitFor("     0     1     1  ")) << tmux->ScreenText();
}

}  // namespace
}  // namespace poread
