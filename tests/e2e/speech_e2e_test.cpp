// The real program with speech on through the environment variable SFI (ON SLF): open a
// packet from the packet list, move in it, read a message; "sfi.log" beside the program
// holds the spoken texts in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Where `wanted` appear in `lines` in this order (each after the one before).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& wanted) {
  std::size_t at = 0;
  for (const std::string& w : wanted) {
    while (at < lines.size() && lines[at].find(w) == std::string::npos) ++at;
    if (at == lines.size()) return ::testing::AssertionFailure() << "not found in order: " << w;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

TEST(SpeechEndToEnd, SpokenTextsOfAReadingSessionReachTheLog) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
  ScratchDir dir;
  // The program with its files in a directory of its own: sfi.log is written there.
  const fs::path prog = dir / "prog";
  fs::create_directories(prog);
  for (const char* name : {"poread", "POLANG.DEF", "CPMENU.LIB", "ARCHIVER.DEF", "POERT.DAT",
                           "POREAD.HLP", "poread.sfi"}) {
    fs::copy_file(fs::path(POREAD_BINARY_DIR) / name, prog / name);
  }
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  fs::copy_file(fixtures / "qwk" / "qwkgen" / "MULTICNF.QWK", dir / "in" / "MULTICNF.QWK");
  config::ConfigRecord record = test::FolderConfig(dir.path());
  // No speech server is looked for: the terminal output is used.
  record.Set(config::kCheckForVocalEyesSpeechSystem, false);
  for (const config::FlagField f :
       {config::kUseTalkingCursorForMenus, config::kUseTalkingCursorForNormalList,
        config::kUseTalkingCursorForMessageList, config::kUseTalkingCursorForReader,
        config::kSpeakFirstPageForNewMessages, config::kUseReaderTalkingQuoter}) {
    record.Set(f, true);
  }
  const fs::path cfg = dir / "POREAD.CFG";
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);

  TmuxSession tmux("SFI='on slf' " + (prog / "poread").string() + " -C" + cfg.string() +
                       "; echo POREAD-EXIT=$?; sleep 60",
                   dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("MULTICNF.QWK")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();
  tmux.Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Conference Selection")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Total Msgs :    1")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Reading # 1 of 1")) << tmux.ScreenText();
  for (int i = 0; i < 6 && !tmux.WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
       ++i) {
    tmux.Keys({"Escape"});
  }
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0", std::chrono::seconds(20))) << tmux.ScreenText();

  const std::vector<std::string> log = Lines(test::ReadText(prog / "sfi.log"));
  EXPECT_TRUE(InOrder(log,
                      {
                          "Caldin Pondra off-line mail reader.",
                          "Packet MULTICNF.QWK of ",
                          "No reply packet.",
                          "Read a conference",
                          "Total Msgs : 1",
                          "Area 0, ",
                          " Said. ",
                          "This packet contains multiple conferences",
                      }))
      << test::ReadText(prog / "sfi.log");
}

}  // namespace
}  // namespace poread
