// Replies in the real program: a QWK packet opened while its reply packet (written by the
// BBS software's own reader) still waits gets its replies back as stored replies and
// sends them again once; and a user's whole round of writing, leaving, coming back and
// changing a reply.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/record/config_record.h"
#include "e2e/reader_setup.h"
#include "e2e/tmux_session.h"
#include "platform/zip/zip_archive.h"
#include "support/test_support.h"

namespace poread {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::TmuxSession;

class RepliesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    fixtures = test::SharedFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "the shared fixture folder is absent";
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    fs::copy_file(fixtures / "qwk" / "vision3" / "VISION3.QWK", dir_ / "in" / "VISION3.QWK");
    config::ConfigRecord record = test::FolderConfig(dir_.path());
    record.Set(config::kSkipAutoBulletins, true);
    cfg_ = dir_ / "POREAD.CFG";
    ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  }

  // The reply packet's QWK reply file.
  std::vector<std::uint8_t> ReplyFile() {
    const fs::path unpacked = dir_ / "unpacked";
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    platform::ZipArchive zip;
    EXPECT_EQ(zip.Open(dir_ / "out" / "VISION3.REP"), 0);
    zip.SetOutputPath(unpacked);
    EXPECT_EQ(zip.Extract({"*.*"}), 0);
    return test::ReadBytes(unpacked / "VISION3.MSG");
  }

  // Starts the program on the packet; the desktop is up after.
  std::unique_ptr<TmuxSession> Start() {
    return std::make_unique<TmuxSession>(test::ReaderCommand("-C" + cfg_.string()),
                                         dir_.path().string());
  }

  // Leaves the program from wherever it is: Esc until the quit question, then yes.
  void Quit(TmuxSession& tmux) {
    for (int i = 0; i < 8 && !tmux.WaitFor("Quit Caldin Pondra?", std::chrono::milliseconds(700));
         ++i) {
      tmux.Keys({"Escape"});
    }
    tmux.Keys({"y"});
    ASSERT_TRUE(tmux.WaitFor("POREAD-EXIT=0")) << tmux.ScreenText();
  }

  // Starts the program and opens the packet to its first message of conference 1.
  std::unique_ptr<TmuxSession> StartReading() {
    auto tmux = Start();
    EXPECT_TRUE(tmux->WaitFor("VISION3.QWK")) << tmux->ScreenText();
    tmux->Keys({"Enter"});
    ReadFirstMessage(*tmux);
    return tmux;
  }

  // From the desktop: the first message of conference 1 in the reader.
  void ReadFirstMessage(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.WaitFor("Read a conference")) << tmux.ScreenText();
    tmux.Keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.WaitFor("Conference Selection")) << tmux.ScreenText();
    tmux.Keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.WaitFor("Total Msgs :    2")) << tmux.ScreenText();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Reading # 1 of 2")) << tmux.ScreenText();
  }

  // In the editor: `line` added at the end of the text, then up to the "Message Ready"
  // menu.
  void AddLineAndFinish(TmuxSession& tmux, const std::string& line) {
    ASSERT_TRUE(tmux.WaitFor("Message Text")) << tmux.ScreenText();
    tmux.Keys({"C-End", "End", "Enter"});
    tmux.Type(line);
    tmux.Keys({"F10"});
    ASSERT_TRUE(tmux.WaitFor("Message Ready")) << tmux.ScreenText();
  }

  // From the reader: F, the conference `moves` away from the message's own, the copy
  // addressed to the sysop, and `answer` to the comments question.
  void ForwardToSysop(TmuxSession& tmux, const std::vector<std::string>& moves,
                      const std::string& answer) {
    tmux.Keys({"f"});
    ASSERT_TRUE(tmux.WaitFor("Conference Selection")) << tmux.ScreenText();
    tmux.Keys(moves);
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Forward Mail")) << tmux.ScreenText();
    tmux.Keys({"Enter"});
    tmux.Type("Sysop");
    tmux.Keys({"F10"});
    ASSERT_TRUE(tmux.WaitFor("your own comments?")) << tmux.ScreenText();
    tmux.Keys({answer});
  }

  fs::path fixtures;
  ScratchDir dir_;
  fs::path cfg_;
};

// The QWK headers of a reply file, each with its text (0xE3 line ends as they are).
struct QwkMessage {
  std::string header;
  std::string text;
};
std::vector<QwkMessage> Messages(const std::vector<std::uint8_t>& msg) {
  std::vector<QwkMessage> out;
  for (std::size_t at = 128; at + 128 <= msg.size();) {
    QwkMessage m;
    m.header.assign(msg.begin() + static_cast<std::ptrdiff_t>(at),
                    msg.begin() + static_cast<std::ptrdiff_t>(at + 128));
    const std::size_t blocks = std::stoul(m.header.substr(116, 6));
    if (blocks == 0 || at + blocks * 128 > msg.size()) break;
    m.text.assign(msg.begin() + static_cast<std::ptrdiff_t>(at + 128),
                  msg.begin() + static_cast<std::ptrdiff_t>(at + blocks * 128));
    out.push_back(m);
    at += blocks * 128;
  }
  return out;
}

TEST_F(RepliesEndToEnd, EarlierRepliesComeBackAndGoOutAgainOnce) {
  fs::copy_file(fixtures / "qwk" / "vision3" / "VISION3.REP", dir_ / "out" / "VISION3.REP");
  auto tmux = Start();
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

// A user's round: a reply with a chosen tagline and a new message in another conference;
// leaving builds the reply packet; opening the packet again brings both back as stored
// replies, the reply is changed through the reader, and leaving again sends each once.
TEST_F(RepliesEndToEnd, ReplyAndNewMessageThenChangeOneAfterReopening) {
  test::WriteText(dir_ / "TAGS.LIS",
                  "%TITLE Taglines\r\nFirst test tagline.\r\nSecond test tagline.\r\n");
  auto tmux = Start();
  ASSERT_TRUE(tmux->WaitFor("VISION3.QWK")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ReadFirstMessage(*tmux);

  // R: the header form, the small editor with the quote, two lines, store, a tagline.
  tmux->Keys({"r"});
  ASSERT_TRUE(tmux->WaitFor("Reply Mail")) << tmux->ScreenText();
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Message Text")) << tmux->ScreenText();
  tmux->Keys({"C-End", "End", "Enter"});
  tmux->Type("First line of my reply.");
  tmux->Keys({"Enter"});
  tmux->Type("Second line of my reply.");
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Message Ready")) << tmux->ScreenText();
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("Second test tagline.")) << tmux->ScreenText();
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("YOU REPLIED")) << tmux->ScreenText();
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "!R1.1"));

  // Desktop command 5: a new message in conference 0.
  for (int i = 0; i < 3; ++i) tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitFor("Personal mail")) << tmux->ScreenText();
  tmux->Keys({"M-r"});
  ASSERT_TRUE(tmux->WaitFor("Write a new message")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Conference Selection")) << tmux->ScreenText();
  tmux->Keys({"Up", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("New Mail (Email")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  tmux->Type("Sysop");
  tmux->Keys({"Down", "Down"});
  tmux->Type("A question");
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Message Text")) << tmux->ScreenText();
  tmux->Type("Is there a file area?");
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Message Ready")) << tmux->ScreenText();
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("First test tagline.")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("Write a new message")) << tmux->ScreenText();
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "!N1.0"));
  Quit(*tmux);
  std::vector<QwkMessage> sent = Messages(ReplyFile());
  ASSERT_EQ(sent.size(), 2u);

  // Opened again: the reply packet's messages come back as stored replies.
  tmux = Start();
  ASSERT_TRUE(tmux->WaitFor("VISION3.QWK")) << tmux->ScreenText();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("is still waiting")) << tmux->ScreenText();
  tmux->Keys({"n"});
  ReadFirstMessage(*tmux);
  EXPECT_TRUE(tmux->WaitFor("YOU REPLIED")) << tmux->ScreenText();
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "!R1.1"));
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "!N1.0"));

  // R again asks; No changes the stored reply.
  tmux->Keys({"r"});
  ASSERT_TRUE(tmux->WaitFor("You already replied")) << tmux->ScreenText();
  tmux->Keys({"n"});
  ASSERT_TRUE(tmux->WaitFor("Modify Mail")) << tmux->ScreenText();
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Second line of my reply.")) << tmux->ScreenText();
  tmux->Keys({"C-End", "End", "Enter"});
  tmux->Type("Changed after reopening.");
  tmux->Keys({"F10"});
  ASSERT_TRUE(tmux->WaitFor("Message Ready")) << tmux->ScreenText();
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("YOU REPLIED")) << tmux->ScreenText();
  Quit(*tmux);

  // The reply packet again: the same two messages, once each, the reply changed.
  sent = Messages(ReplyFile());
  ASSERT_EQ(sent.size(), 2u);
  int replies = 0;
  int news = 0;
  for (const QwkMessage& m : sent) {
    const bool reply = m.header.substr(123, 2) == std::string("\x01\x00", 2);
    if (reply) {
      ++replies;
      EXPECT_EQ(m.header.substr(0, 8), " 1      ");
      EXPECT_EQ(m.header.substr(21, 25), "SYSOP                    ");
      EXPECT_EQ(m.header.substr(71, 25), "RE: WELCOME              ");
      EXPECT_EQ(m.header.substr(108, 8), "1       ");
      EXPECT_NE(m.text.find("First line of my reply.\xE3Second line of my reply.\xE3"),
                std::string::npos);
      EXPECT_NE(m.text.find("... Second test tagline."), std::string::npos);
      EXPECT_NE(m.text.find("Changed after reopening."), std::string::npos);
    } else {
      ++news;
      EXPECT_EQ(m.header.substr(0, 8), " 0      ");
      EXPECT_EQ(m.header.substr(71, 25), "A QUESTION               ");
      EXPECT_NE(m.text.find("Is there a file area?\xE3"), std::string::npos);
      EXPECT_NE(m.text.find("... First test tagline."), std::string::npos);
    }
  }
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(news, 1);
}

// The stored replies list and forwarding as a user meets them: a reply and three
// forwarded copies (one with a comment); in the list one is changed, one held and one
// deleted; the reply packet then holds exactly the changed reply and the commented copy.
TEST_F(RepliesEndToEnd, StoredRepliesListAndForwarding) {
  config::ConfigRecord record;
  ASSERT_EQ(config::LoadConfig(record, cfg_), 0);
  record.Set(config::kSignatureOrFileName, "");
  record.Set(config::kTagLineOrFileName, "");
  ASSERT_EQ(config::SaveConfig(record, cfg_), 0);
  auto tmux = StartReading();

  tmux->Keys({"r"});
  ASSERT_TRUE(tmux->WaitFor("Reply Mail")) << tmux->ScreenText();
  tmux->Keys({"F10"});
  AddLineAndFinish(*tmux, "My reply.");
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("YOU REPLIED")) << tmux->ScreenText();

  // F with a comment, into conference 0.
  ForwardToSysop(*tmux, {"Up"}, "y");
  AddLineAndFinish(*tmux, "My comment.");
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("YOU REPLIED")) << tmux->ScreenText();
  // Two copies without comments, into conferences 1 and 0.
  for (const std::vector<std::string>& moves : {std::vector<std::string>{}, {"Up"}}) {
    ForwardToSysop(*tmux, moves, "n");
    ASSERT_TRUE(tmux->WaitFor("Message Forwarded to Area #")) << tmux->ScreenText();
    tmux->Keys({"Escape"});
    ASSERT_TRUE(tmux->WaitFor("YOU REPLIED")) << tmux->ScreenText();
  }
  for (const char* name : {"!N1.0", "!N2.0", "!N1.1", "!R1.1"}) {
    EXPECT_TRUE(fs::exists(dir_ / "WORK" / name)) << name;
  }

  // The list: change the reply, hold one copy, delete the other.
  for (int i = 0; i < 3; ++i) tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitFor("Personal mail")) << tmux->ScreenText();
  tmux->Keys({"M-r"});
  ASSERT_TRUE(tmux->WaitFor("Stored replies")) << tmux->ScreenText();
  tmux->Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Stored Replies")) << tmux->ScreenText();
  tmux->Keys({"End", "m"});
  ASSERT_TRUE(tmux->WaitFor("Modify Mail")) << tmux->ScreenText();
  tmux->Keys({"F10"});
  AddLineAndFinish(*tmux, "Changed in the list.");
  tmux->Keys({"s"});
  ASSERT_TRUE(tmux->WaitFor("Stored Replies")) << tmux->ScreenText();
  tmux->Keys({"Up", "h"});
  ASSERT_TRUE(tmux->WaitFor("M(Email")) << tmux->ScreenText();
  tmux->Keys({"Up", "d"});
  ASSERT_TRUE(tmux->WaitFor("Delete this stored reply for good?")) << tmux->ScreenText();
  tmux->Keys({"y"});
  ASSERT_TRUE(tmux->WaitFor("K(General")) << tmux->ScreenText();
  EXPECT_TRUE(fs::exists(dir_ / "WORK" / "$N1.0"));
  EXPECT_FALSE(fs::exists(dir_ / "WORK" / "!N1.1"));
  Quit(*tmux);

  const std::vector<QwkMessage> sent = Messages(ReplyFile());
  ASSERT_EQ(sent.size(), 2u);
  bool reply = false;
  bool copy = false;
  for (const QwkMessage& m : sent) {
    if (m.text.find("Changed in the list.") != std::string::npos) reply = true;
    if (m.text.find("* Original: FROM..... ") == 0 &&
        m.text.find("My comment.") != std::string::npos) {
      copy = true;
      EXPECT_EQ(m.header.substr(0, 8), " 0      ");
    }
  }
  EXPECT_TRUE(reply);
  EXPECT_TRUE(copy);
}

}  // namespace
}  // namespace poread
