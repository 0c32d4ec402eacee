// File requests and uploads in the real program: a door that takes both, two files
// requested and one uploaded, and the reply packet built at quitting holds the two lists
// and the uploaded file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "platform/zip/zip_archive.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::TmuxSession;

TEST(RequestsEndToEnd, TwoRequestsAndAnUploadTravelInTheReplyPacket) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
  test::ScratchDir dir;
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "door");
  const fs::path packet = dir / "in" / "VISION3.QWK";
  fs::copy_file(fixtures / "qwk" / "vision3" / "VISION3.QWK", packet);
  // The door takes up to five requests and three uploads.
  test::WriteText(dir / "door" / "DOOR.ID",
                  "DOOR = ViSiON/3\r\nCONTROLNAME = VISION3\r\nCONTROLTYPE = ADD\r\n"
                  "CONTROLTYPE = CP_FREQ 5\r\nCONTROLTYPE = CP_FUPLOAD 3\r\n");
  {
    platform::ZipArchive zip;
    ASSERT_EQ(zip.Open(packet), 0);
    zip.SetOutputPath(dir / "door");
    ASSERT_EQ(zip.Compress({"DOOR.ID"}), 0);
  }
  const fs::path upload = dir / "myfile.txt";
  test::WriteText(upload, "sent along\r\n");

  config::ConfigRecord record = test::FolderConfig(dir.path());
  record.Set(config::kSkipAutoBulletins, true);
  const fs::path cfg = dir / "POREAD.CFG";
  ASSERT_EQ(config::SaveConfig(record, cfg), 0);

  TmuxSession tmux(test::ReaderCommand("-C" + cfg.string()), dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("VISION3.QWK")) << tmux.ScreenText();
  tmux.Keys({"Enter"});
  // Enter goes out only after a two-second look has missed the text, so a screen that is already
  // there gets no extra key. After five presses the loop stops without another look, and the check
  // below decides.
  for (int i = 0; i < 5 && !tmux.WaitFor("Personal mail", std::chrono::seconds(2)); ++i) {
    tmux.Keys({"Enter"});
  }
  ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();

  tmux.Keys({"Escape", "M-r"});
  ASSERT_TRUE(tmux.WaitFor("File requests")) << tmux.ScreenText();
  tmux.Keys({"r"});
  ASSERT_TRUE(tmux.WaitFor("[ File Request ]")) << tmux.ScreenText();
  // A row numbered 05 matches the CP_FREQ 5 line in DOOR.ID. EXPECT lets the run go on to the
  // packet checks if it is absent.
  EXPECT_TRUE(tmux.WaitFor("05)"));
  // The names are typed in small letters, and the list in the packet is expected in capitals. F10
  // is pressed with the second name still in its field, so the check of POFILE.REQ also covers an
  // entry not ended by Enter.
  tmux.Type("games.zip");
  tmux.Keys({"Enter"});
  tmux.Type("news.txt");
  tmux.Keys({"F10"});

  tmux.Keys({"M-r"});
  ASSERT_TRUE(tmux.WaitFor("File uploads")) << tmux.ScreenText();
  tmux.Keys({"u"});
  ASSERT_TRUE(tmux.WaitFor("[ File Upload ]")) << tmux.ScreenText();
  tmux.Type(upload.string());
  tmux.Keys({"Enter"});
  tmux.Type("@Sam Sysop");
  tmux.Keys({"F10"});

  // The number of Escapes depends on how many screens are still open, so one is sent per 700 ms
  // without the question, eight at most.
  for (int i = 0; i < 8 && !tmux.WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
       ++i) {
    tmux.Keys({"Escape"});
  }
  tmux.Keys({"y"});
  // The reply packet is opened only after the exit line shows, when the program is done writing
  // it.
  ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();

  const fs::path unpacked = dir / "unpacked";
  fs::create_directories(unpacked);
  platform::ZipArchive rep;
  ASSERT_EQ(rep.Open(dir / "out" / "VISION3.REP"), 0);
  rep.SetOutputPath(unpacked);
  ASSERT_EQ(rep.Extract({"*.*"}), 0);
  EXPECT_EQ(test::ReadText(unpacked / "POFILE.REQ"), "GAMES.ZIP\r\nNEWS.TXT\r\n");
  // The list keeps the full path as typed, while the packet holds the file under its bare name.
  EXPECT_EQ(test::ReadText(unpacked / "POFILE.FAT"), upload.string() + " @Sam Sysop\r\n");
  EXPECT_EQ(test::ReadText(unpacked / "myfile.txt"), "sent along\r\n");
}

}  // namespace
}  // namespace poread
