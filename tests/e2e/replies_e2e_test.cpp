// The replies of an earlier session in the real program: a QWK packet opened while its
// reply packet (written by the BBS software's own reader) still waits; its replies come
// back as stored replies, and leaving the packet builds the reply packet again with the
// same reply in it, once.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/record/config_record.h"
#include "e2e/tmux_session.h"
#include "platform/zip/zip_archive.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

const std::string kProgram = std::string(POREAD_BINARY_DIR) + "/poread";

class RepliesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    const fs::path fixtures = test::SharedFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::copy_file(fixtures / "qwk" / "vision3" / "VISION3.QWK", dir_ / "in" / "VISION3.QWK");
    fs::copy_file(fixtures / "qwk" / "vision3" / "VISION3.REP", dir_ / "out" / "VISION3.REP");
    config::ConfigRecord record;
    ASSERT_TRUE(record.Set(config::kInboundMailDirectory, (dir_ / "in").string()));
    ASSERT_TRUE(record.Set(config::kOutboundMailDirectory, (dir_ / "out").string()));
    ASSERT_TRUE(record.Set(config::kTemporaryWorkDirectory, dir_.path().string()));
    record.Set(config::kUseMouseIfAvailable, false);
    record.Set(config::kSkipAutoBulletins, true);
    cfg_ = dir_ / "POREAD.CFG";
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  // The reply packet's QWK reply file.
  std::vector<std::uint8_t> ReplyFile() {
    const fs::path unpacked = dir_ / "unpacked";
    fs::create_directories(unpacked);
    platform::ZipArchive zip;
    EXPECT_EQ(zip.Open(dir_ / "out" / "VISION3.REP"), 0);
    zip.SetOutputPath(unpacked);
    EXPECT_EQ(zip.Extract({"*.*"}), 0);
    return test::ReadBytes(unpacked / "VISION3.MSG");
  }

  ScratchDir dir_;
  fs::path cfg_;
};

TEST_F(RepliesEndToEnd, EarlierRepliesComeBackAndGoOutAgainOnce) {
  auto tmux = std::make_unique<TmuxSession>(
      kProgram + " -C" + cfg_.string() + "; echo POREAD-EXIT=$?; sleep 60", dir_.path().string());
  ASSERT_TRUE(tmux->WaitFor("VISION3.QWK")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("is still waiting")) << tmux->ScreenText();
  tmux->Keys({"n"});
  ASSERT_TRUE(tmux->WaitFor("Read a conference")) << tmux->ScreenText();
  // The reply is a stored reply in the work directory now, and the reply file is gone.
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "!N1.1"));
  EXPECT_FALSE(fs::exists(dir_ / "WORK" / "VISION3.MSG"));

  for (int i = 0; i < 6 && !tmux->WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
       ++i) {
    tmux->Keys({"Escape"});
  }
  tmux->Keys({"y"});
  ASSERT_TRUE(tmux->WaitFor("POREAD-EXIT=0")) << tmux->ScreenText();
  EXPECT_FALSE(fs::exists(dir_ / "WORK"));
  EXPECT_FALSE(fs::exists(dir_ / "PSESSION.DAT"));

  // Our reply file: block 0 with the packet ID, then the one reply to conference 1.
  const std::vector<std::uint8_t> msg = ReplyFile();
  ASSERT_EQ(msg.size(), 3u * 128);
  EXPECT_EQ(std::string(msg.begin(), msg.begin() + 8), "VISION3 ");
  const std::string header(msg.begin() + 128, msg.begin() + 256);
  EXPECT_EQ(header.substr(0, 8), " 1      ");
  EXPECT_EQ(header.substr(21, 25), "SYSOP                    ");
  EXPECT_EQ(header.substr(46, 25), "TESTUSER                 ");
  EXPECT_EQ(header.substr(71, 25), "RE: WELCOME              ");
  EXPECT_EQ(header.substr(116, 9), std::string("2     \xE1\x01\x00", 9));
  const std::string text(msg.begin() + 256, msg.end());
  EXPECT_EQ(text.substr(0, 40), "Thanks for the welcome!\xE3Glad to be here.");
}

}  // namespace
}  // namespace poread
