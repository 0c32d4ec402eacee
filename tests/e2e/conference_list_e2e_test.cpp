// The real program opens a QWK packet made by BBS software and lists its conferences with
// their message counts.

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(ConferenceListEndToEnd, PacketOpensWithItsConferenceCounts) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";

  ScratchDir dir;
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  fs::copy_file(fixtures / "qwk" / "vision3" / "VISION3.QWK", dir / "in" / "VISION3.QWK");
  config::ConfigRecord record = test::FolderConfig(dir.path());
  ASSERT_TRUE(record.Set(config::kPoreadLogPath, dir.path().string()));
  record.Set(config::kExpansionCommand, "unzip -o -qq %1");
  record.Set(config::kCompressionCommand, "zip -q -m %1");
  record.Set(config::kDeletionCommand, "zip -q -d %1");
  record.Set(config::kViewCommand, "unzip -l %1");
  record.Set(config::kSkipConferenceAlreadyRead, false);
  const fs::path cfg = dir / "POREAD.CFG";
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);

  TmuxSession tmux(test::ReaderCommand("-C" + cfg.string()), dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("VISION3.QWK")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  // The packet's own screens, if any, are passed over.
  ASSERT_TRUE(tmux.WaitFor("VISION3.QWK", std::chrono::seconds(10)));
  for (int i = 0; i < 5 && !tmux.WaitFor("Personal mail", std::chrono::seconds(2)); ++i) {
    tmux.Keys({"Enter"});
  }
  ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();
  tmux.Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Conference Selection")) << tmux.ScreenText();
  // Conference 1 holds two unread messages; conference 0 has none and is not listed.
  EXPECT_TRUE(tmux.WaitFor("     1     2     0  ")) << tmux.ScreenText();
  EXPECT_EQ(tmux.ScreenText().find("     0     "), std::string::npos) << tmux.ScreenText();
  EXPECT_TRUE(tmux.WaitFor("Area  Msgs  Read  Conference"));
}

}  // namespace
}  // namespace poread
