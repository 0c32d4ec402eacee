// Faxing in the real program, on the demo packet, with a fax client that records what it
// is given: a message printed to CASFAX becomes a fax file, the fax form sends it, the
// client gets the task file's path as its one argument, and the fax status shows the
// event.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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

const std::string kMakeDemo = std::string(POREAD_BINARY_DIR) + "/poread-mkdemo";

// Stops at the first zero byte or at the end of the data, so an unterminated field yields the rest
// and an offset past the end yields an empty string.
std::string Asciiz(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::string text;
  for (std::size_t i = at; i < bytes.size() && bytes[i] != 0; ++i)
    text += static_cast<char>(bytes[i]);
  return text;
}

TEST(FaxEndToEnd, APrintedMessageIsFaxedThroughTheClientCommand) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  ASSERT_EQ(std::system((kMakeDemo + " " + dir.path().string() + " > /dev/null").c_str()), 0);
  const fs::path cfg = dir / "POREAD.CFG";
  const fs::path faxes = dir / "faxes";
  fs::create_directories(faxes);
  config::ConfigRecord record;
  // Loading the configuration first keeps its other settings; these three are changed before it is
  // saved back.
  ASSERT_EQ(config::LoadConfig(record, cfg), 0);
  record.Set(config::kSkipAutoBulletins, true);
  record.Set(config::kUseMouseIfAvailable, false);
  record.Set(config::kFaxStorageDirectory, faxes.string());
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);
  const fs::path client = dir / "faxclient.sh";
  const fs::path got = dir / "got";
  // The script writes its argument count before it copies the task file, so once `got` exists,
  // `argc` has been written too.
  test::WriteText(client, "#!/bin/sh\necho \"$#\" > '" + (dir / "argc").string() +
                              "'\ncp \"$1\" '" + got.string() + "'\n");
  ::chmod(client.c_str(), 0755);

  // The shell applies this assignment to the reader alone, not to the echo and sleep later in the
  // command.
  TmuxSession tmux(
      "PONDRA_FAX_CMD=" + client.string() + " " + test::ReaderCommand("-C" + cfg.string()),
      dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("DEMO.QWK")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  // This screen may not come up; its absence costs three seconds instead of failing the test.
  if (tmux.WaitFor("Press any key to go on", std::chrono::seconds(3))) tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();

  tmux.Keys({"M-m"});
  ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();
  tmux.Keys({"r"});
  ASSERT_TRUE(tmux.WaitFor("Conference Selection")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Msg#")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Reading # 1 of 2")) << tmux.ScreenText();
  tmux.Keys({"p"});
  ASSERT_TRUE(tmux.WaitFor("CASFAX")) << tmux.ScreenText();
  // End jumps to the last entry, so CASFAX has to stay last in the list.
  tmux.Keys({"End", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Caldin Pondra Fax")) << tmux.ScreenText();
  // The name and number typed here must turn up in the task file at offsets 239 and 12.
  tmux.Keys({"Tab", "Tab"});
  tmux.Type("Bob Receiver");
  tmux.Keys({"Tab"});
  tmux.Type("555-0100");
  tmux.Keys({"F10"});
  ASSERT_TRUE(tmux.WaitFor("Reading # 1 of 2")) << tmux.ScreenText();
  // The reader's screen can return before the client has run, hence up to 50 waits of 100 ms, five
  // seconds in all; after a timeout the checks below fail.
  for (int i = 0; i < 50 && !fs::exists(got); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  EXPECT_EQ(test::ReadText(dir / "argc"), "1\n");
  const std::vector<std::uint8_t> task = test::ReadBytes(got);
  EXPECT_EQ(task, test::ReadBytes(faxes / "TempTask.TSK"));
  // A wrong size ends the test here, because the reads below start at offsets up to 399 (384 + 15)
  // in the 512 bytes.
  ASSERT_EQ(task.size(), 384u + 128u);
  EXPECT_EQ(Asciiz(task, 239), "Bob Receiver");
  EXPECT_EQ(Asciiz(task, 12), "555-0100");
  // The fax file's name is taken from the task file, so its folder and extension are checked
  // rather than a fixed name.
  const std::string fax_file = Asciiz(task, 384 + 15);
  EXPECT_EQ(fs::path(fax_file).parent_path(), faxes);
  EXPECT_EQ(fs::path(fax_file).extension(), ".fax");
  EXPECT_NE(test::ReadText(fax_file).find("Welcome to the demo board"), std::string::npos);

  // The status window shows the event the client took.
  tmux.Keys({"Escape"});  // the message list
  tmux.Keys({"Escape"});  // the conference list
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("Mail  Reply  Packet")) << tmux.ScreenText();
  tmux.Keys({"M-t"});
  ASSERT_TRUE(tmux.WaitFor("Fax status")) << tmux.ScreenText();
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitFor("Status  : COMPLETED")) << tmux.ScreenText();
  EXPECT_TRUE(tmux.WaitFor("To      : Bob Receiver")) << tmux.ScreenText();
}

}  // namespace
}  // namespace poread
