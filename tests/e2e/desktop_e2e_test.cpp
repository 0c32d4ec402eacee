// The real program in a terminal: first-time setup, the desktop, its menus, the line
// switch, saving the configuration and quitting with the terminal restored.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "support/test_support.h"

namespace poread {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::TmuxSession;

std::string PString(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1 + bytes[offset]));
}

void ExpectTerminalRestored(const TmuxSession& tmux) {
  EXPECT_EQ(tmux.PaneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.PaneFormat("#{mouse_any_flag}"), "0");
  EXPECT_EQ(tmux.PaneFormat("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.PaneFormat("#{keypad_flag}"), "0");
}

class DesktopEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(DesktopEndToEnd, FirstTimeSetupSavesTheAnswers) {
  ScratchDir dir;
  const auto cfg = dir / "fresh.cfg";
  TmuxSession tmux(test::ReaderCommand("-C" + cfg.string()), dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("Enter 1 or 2 :")) << tmux.ScreenText();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Enter 1,2,3,4 or N :"));
  tmux.Keys({"2", "Enter", "n", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Enter INBOUND directory:"));
  tmux.Type("inbox");
  tmux.Keys({"Enter", "Enter"});  // outbound left empty: takes the inbound value
  tmux.Keys({"y", "Enter", "n", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Enter Screen Saver Idle Time :"));
  tmux.Keys({"7", "Enter", "y", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Press any key"));
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();

  const auto bytes = ReadBytes(cfg);
  ASSERT_EQ(bytes.size(), 4628u);
  EXPECT_EQ(PString(bytes, 1), "PO4.01P");
  EXPECT_EQ(PString(bytes, 47), "$vi");            // external editor
  EXPECT_EQ(bytes[2418], 0);                       // small editor not the default
  EXPECT_EQ(PString(bytes, 355), "inbox");         // inbound
  EXPECT_EQ(PString(bytes, 435), "inbox");         // outbound takes the inbound value
  EXPECT_EQ(bytes[2879], 1);                       // short titles
  EXPECT_EQ(bytes[2715], 0);                       // mouse
  EXPECT_EQ(bytes[3124] | (bytes[3125] << 8), 7);  // screen saver minutes
  EXPECT_EQ(bytes[2719], 1);                       // skip mail already read
  EXPECT_EQ(bytes[352], 1);                        // archiver detector
  EXPECT_EQ(bytes[2961], 1);                       // check program existence

  // Quit from the Mail menu; the setup's answers were saved, so no save question.
  tmux.Keys({"M-m", "q"});
  ASSERT_TRUE(tmux.WaitFor("Quit")) << tmux.ScreenText();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
  EXPECT_EQ(tmux.ScreenText().find("Save them now?"), std::string::npos);
  ExpectTerminalRestored(tmux);
}

TEST_F(DesktopEndToEnd, MenusTallModeSaveAndQuit) {
  ScratchDir dir;
  const auto cfg = dir / "poread.cfg";
  config::ConfigRecord record;
  record.Set(config::kUseMouseIfAvailable, false);
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);

  TmuxSession tmux(test::ReaderCommand("-S -C" + cfg.string()), dir.path().string(), 80, 50);
  ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();

  // A pull-down opens and closes again.
  tmux.Keys({"Escape", "M-l"});
  ASSERT_TRUE(tmux.WaitFor("Search by keyword")) << tmux.ScreenText();
  tmux.Keys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.ScreenText().find("Search by keyword"), std::string::npos);

  // 43/50 lines: the status line moves to the last row of the tall pane.
  tmux.Keys({"M-t", "4"});
  ASSERT_TRUE(tmux.WaitFor("Memory:"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto rows = tmux.Screen();
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_NE(rows[49].find("Memory:"), std::string::npos) << tmux.ScreenText();

  // Save the configuration: the line mode is remembered. The colours go beside the
  // configuration; the program's own directory is not written.
  const std::filesystem::path program_colours = std::string(POREAD_BINARY_DIR) + "/POREAD.CLR";
  const bool program_colours_before = std::filesystem::exists(program_colours);
  tmux.Keys({"Escape", "M-s", "s"});
  ASSERT_TRUE(tmux.WaitFor("settings have been saved")) << tmux.ScreenText();
  tmux.Keys({"x"});
  const auto bytes = ReadBytes(cfg);
  ASSERT_EQ(bytes.size(), 4628u);
  EXPECT_EQ(bytes[2877], 1);
  EXPECT_EQ(ReadBytes(dir / "POREAD.CLR").size(), 154u);
  EXPECT_EQ(std::filesystem::exists(program_colours), program_colours_before);

  // Esc closes the Setup pull-down; Esc on the bar asks to quit.
  tmux.Keys({"Escape", "Escape"});
  ASSERT_TRUE(tmux.WaitFor("Quit")) << tmux.ScreenText();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
  ExpectTerminalRestored(tmux);
}

// Settings changed from the Setup menu, saved, and in force after a restart: the editor,
// the inbound directory (created on the way), a hot key and the log path. Leaving with
// nothing changed since the save asks nothing; a change after it asks.
TEST_F(DesktopEndToEnd, SetupScreensChangeSavedSettings) {
  ScratchDir dir;
  const auto cfg = dir / "poread.cfg";
  config::ConfigRecord record;
  record.Set(config::kUseMouseIfAvailable, false);
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);
  const auto open_setup_item = [](TmuxSession& tmux, int downs) {
    tmux.Keys({"M-s", "Home"});
    for (int i = 0; i < downs; ++i) tmux.Keys({"Down"});
    tmux.Keys({"Enter"});
  };
  // Types `value` into field `tabs` of the Setup screen `downs` entries down and accepts;
  // a directory that does not exist yet is created.
  const auto set_field = [&open_setup_item](TmuxSession& tmux, int downs, std::string_view title,
                                            int tabs, std::string_view value, bool new_directory) {
    open_setup_item(tmux, downs);
    ASSERT_TRUE(tmux.WaitFor(title)) << tmux.ScreenText();
    for (int i = 0; i < tabs; ++i) tmux.Keys({"Tab"});
    tmux.Keys({"C-y"});
    tmux.Type(value);
    tmux.Keys({"F10"});
    if (!new_directory) return;
    ASSERT_TRUE(tmux.WaitFor("does not exist. Create it?")) << tmux.ScreenText();
    tmux.Keys({"y"});
  };

  {
    TmuxSession tmux(test::ReaderCommand("-S -C" + cfg.string()), dir.path().string());
    ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();
    tmux.Keys({"Escape"});
    set_field(tmux, 0, "Mail Location and Specification", 0, "inbox2", true);
    set_field(tmux, 1, "Editor for Creation of Mail", 0, "nano", false);
    set_field(tmux, 9, "Special Hot Keys", 1, "less", false);
    set_field(tmux, 10, "Miscellaneous File Paths", 1, "logs", true);
    tmux.Keys({"M-s", "s"});
    ASSERT_TRUE(tmux.WaitFor("settings have been saved")) << tmux.ScreenText();
    tmux.Keys({"x", "Escape", "Escape"});
    ASSERT_TRUE(tmux.WaitFor("Quit")) << tmux.ScreenText();
    tmux.Keys({"y"});
    ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
    EXPECT_EQ(tmux.ScreenText().find("Save them now?"), std::string::npos);
  }

  config::ConfigRecord saved;
  ASSERT_EQ(config::LoadConfig(saved, cfg), 0);
  EXPECT_EQ(saved.Get(config::kInboundMailDirectory), "inbox2");
  EXPECT_EQ(saved.Get(config::kExternalEditorProgramFilename), "nano");
  EXPECT_EQ(saved.Get(config::kAltVViewerCommand), "less");
  EXPECT_EQ(saved.Get(config::kPoreadLogPath), "logs");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "inbox2"));

  // The restart runs with them: the packet list looks in the new inbound directory, the
  // editor screen shows the new editor, the log goes to the new directory.
  TmuxSession tmux(test::ReaderCommand("-C" + cfg.string()), dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("Mail Packets")) << tmux.ScreenText();
  EXPECT_NE(tmux.ScreenText().find("/inbox2/"), std::string::npos) << tmux.ScreenText();
  tmux.Keys({"Escape"});  // no packet chosen: the desktop
  ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();
  open_setup_item(tmux, 1);
  ASSERT_TRUE(tmux.WaitFor("Editor for Creation of Mail")) << tmux.ScreenText();
  EXPECT_NE(tmux.ScreenText().find("Program Filename  : nano"), std::string::npos)
      << tmux.ScreenText();
  // A change that is not saved: leaving asks.
  tmux.Keys({"C-y"});
  tmux.Type("vim");
  tmux.Keys({"F10", "M-m", "q"});
  ASSERT_TRUE(tmux.WaitFor("Quit")) << tmux.ScreenText();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor("Save them now?")) << tmux.ScreenText();
  tmux.Keys({"n"});
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
  const std::string log = test::ReadText(dir / "logs" / "poread.log");
  EXPECT_NE(log.find("START CALDIN PONDRA"), std::string::npos) << log;
}

TEST_F(DesktopEndToEnd, DebugSwitchShowsWhereFilesAreAndTheSummary) {
  ScratchDir dir;
  const auto cfg = dir / "poread.cfg";
  config::ConfigRecord record;
  record.Set(config::kUseMouseIfAvailable, false);
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);

  TmuxSession tmux(test::ReaderCommand("-S -DEBUG -C" + cfg.string()), dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("PONDRA DEBUG DUMPSTER")) << tmux.ScreenText();
  EXPECT_TRUE(tmux.WaitFor("cfg_file      : " + cfg.string()));
  EXPECT_TRUE(tmux.WaitFor("-------------------------------------- PRESS ENTER"));
  tmux.Keys({"x"});  // only Enter goes on
  EXPECT_TRUE(tmux.WaitFor("PONDRA DEBUG DUMPSTER"));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();
  tmux.Keys({"Escape", "Escape"});
  ASSERT_TRUE(tmux.WaitFor("Quit")) << tmux.ScreenText();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
  const std::string text = tmux.ScreenText();
  EXPECT_NE(text.find("FILE HANDLES LEFT  START: "), std::string::npos) << text;
  EXPECT_NE(text.find("FILE HANDLES LEFT FINISH: "), std::string::npos);
  EXPECT_NE(text.find("MEMORY ALLOCATION SUMMARY"), std::string::npos);
  EXPECT_NE(text.find("IGNORE THIS. THIS IS DEBUGGING INFORMATION FOR ME."), std::string::npos);
}

TEST_F(DesktopEndToEnd, HelpTopicIndexAndKeywordSearch) {
  ScratchDir dir;
  const auto cfg = dir / "poread.cfg";
  config::ConfigRecord record;
  record.Set(config::kUseMouseIfAvailable, false);
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);
  TmuxSession tmux(test::ReaderCommand("-S -C" + cfg.string()), dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("Mail locations")) << tmux.ScreenText();

  // F1 on the highlighted entry shows its topic.
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("Where packets and replies live")) << tmux.ScreenText();
  tmux.Keys({"Escape"});

  // The table of contents lists the topics (Alt and a bar letter opens its pull-down
  // from anywhere in the menu).
  tmux.Keys({"M-l", "c"});
  ASSERT_TRUE(tmux.WaitFor(" Topics ")) << tmux.ScreenText();
  EXPECT_TRUE(tmux.WaitFor("Using help"));
  tmux.Keys({"Escape"});

  // A keyword search offers the topics that carry the word.
  tmux.Keys({"M-l", "s"});
  ASSERT_TRUE(tmux.WaitFor("Look for:")) << tmux.ScreenText();
  tmux.Type("bulletin");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Skip Auto Bulletins")) << tmux.ScreenText();
  tmux.Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("bulletin")) << tmux.ScreenText();
}

TEST_F(DesktopEndToEnd, MissingLanguageFileEndsTheRunWithItsLine) {
  ScratchDir dir;
  // A copy of the program alone, without its files beside it, in an empty directory.
  std::filesystem::copy_file(test::ReaderProgram(), dir / "poread");
  TmuxSession tmux((dir / "poread").string() + "; echo POREAD-EXIT=$?; sleep 60",
                   dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=1")) << tmux.ScreenText();
  EXPECT_NE(tmux.ScreenText().find("Missing Pondra Language File: POLANG.DEF"), std::string::npos);
}

}  // namespace
}  // namespace poread
