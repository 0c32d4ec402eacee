// Door settings in the real program: on an OPP packet whose door takes settings back, the
// user changes two door options and the door's archiver, quits, and the reply packet
// carries the changed settings file (and not the door's copy).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "intake/lifecycle/opp_packet_files.h"
#include "platform/zip/zip_archive.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

// The door's copy of the settings: header bytes 0x20.. as filler, two conference entries.
std::vector<std::uint8_t> DoorSettingsFile() {
  std::vector<std::uint8_t> b(120);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x20 + i % 60);
  b[2] = 'Z';
  b[4] = 0x08;  // scan own mail
  b[8] = 2;
  b[9] = 0;
  b[10] = 0;
  for (const std::uint8_t e : {1, 0, 1, 2, 0, 0}) b.push_back(e);
  return b;
}

class DoorSettingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    const fs::path files = dir_ / "files";
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::create_directories(files);
    std::vector<std::uint8_t> brdinfo = intake::testenv::SmallBrdInfo({1, 2}, "Door Test BBS");
    brdinfo[259 + 155] = 1;  // the door takes offline configuration
    test::WriteBytes(files / "brdinfo.dat", brdinfo);
    test::WriteBytes(files / "mail.dat", intake::testenv::MailDat(2));
    test::WriteBytes(files / "DUSRCFG.DAT", DoorSettingsFile());
    test::WriteText(files / "ARCHIVER.LST", "Z  ZIP\r\nA  ARJ\r\n");
    test::ZipFolder(files, dir_ / "in" / "DOOR.O01");

    config::ConfigRecord record = test::FolderConfig(dir_.path());
    record.Set(config::kSkipAutoBulletins, true);
    cfg_ = dir_ / "POREAD.CFG";
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  // The members of the one reply packet in the outbound directory, unpacked.
  fs::path UnpackedReply() {
    const fs::path unpacked = dir_ / "unpacked";
    fs::create_directories(unpacked);
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "out")) {
      platform::ZipArchive zip;
      EXPECT_EQ(zip.Open(e.path()), 0) << e.path();
      zip.SetOutputPath(unpacked);
      EXPECT_EQ(zip.Extract({"*.*"}), 0);
    }
    return unpacked;
  }

  ScratchDir dir_;
  fs::path cfg_;
};

TEST_F(DoorSettingsEndToEnd, ChangedOptionsAndArchiverTravelInTheReplyPacket) {
  TmuxSession tmux(test::ReaderCommand("-C" + cfg_.string()), dir_.path().string());
  ASSERT_TRUE(tmux.WaitFor("DOOR.O01")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();

  // Packet / Door settings / Door configuration: ansi graphics and hot keys on.
  tmux.Keys({"Right", "Right"});
  ASSERT_TRUE(tmux.WaitFor("Door settings")) << tmux.ScreenText();
  tmux.Keys({"d"});
  ASSERT_TRUE(tmux.WaitFor("Door configuration")) << tmux.ScreenText();
  tmux.Keys({"c"});
  ASSERT_TRUE(tmux.WaitFor("[ Remote BBS Mail Door Options ]")) << tmux.ScreenText();
  tmux.Keys({"y", "Down", "Down", "y", "F10"});
  ASSERT_TRUE(tmux.WaitFor("Door settings")) << tmux.ScreenText();

  // Packet / Door settings / Door archiver: ARJ.
  tmux.Keys({"d"});
  ASSERT_TRUE(tmux.WaitFor("Door archiver")) << tmux.ScreenText();
  tmux.Keys({"a"});
  ASSERT_TRUE(tmux.WaitFor("A  ARJ")) << tmux.ScreenText();
  tmux.Keys({"Down", "Enter"});

  for (int i = 0; i < 8 && !tmux.WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
       ++i) {
    tmux.Keys({"Escape"});
  }
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();

  const fs::path reply = UnpackedReply();
  std::vector<std::uint8_t> expected = DoorSettingsFile();
  expected[2] = 'A';
  expected[4] = 0x08 | 0x01 | 0x02;
  EXPECT_EQ(test::ReadBytes(reply / "RUSRCFG.DAT"), expected);
  std::vector<std::string> members;
  for (const fs::directory_entry& e : fs::directory_iterator(reply)) {
    members.push_back(e.path().filename().string());
  }
  EXPECT_EQ(members, std::vector<std::string>{"RUSRCFG.DAT"});
}

}  // namespace
}  // namespace poread
