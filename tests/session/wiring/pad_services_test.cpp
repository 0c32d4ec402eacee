// Pad commands, user menu commands and the request lists bound to the session: the
// reader opened on a conference, programs run (and a missing one reported), the request
// list written into the work directory.

#include "session/wiring/pad_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "session/app/desktop_commands.h"
#include "store/list_fixture.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;

class NoDesktop : public DesktopScreen {
 public:
  void CloseMenu() override {}
  void Redraw() override {}
  void OtherPacket() override {}
};

class PadServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(dir_ / "POLANG.DEF", store::testing::kFixtureLanguage);
    s.language.Load((dir_ / "POLANG.DEF").string());
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "in");
    s.work_dir = (dir_ / "work").string() + "/";
    s.packet_dir = (dir_ / "in").string() + "/";
    s.startup_path = dir_.path().string() + "/";
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    for (char& c : path) c = c == ':' ? ';' : c;
    s.search_path = path;
    s.poert_file = std::string(POREAD_SOURCE_DIR) + "/data/POERT.DAT";
    s.packet_open = true;
    s.message_base_missing = false;
    s.config.Set(config::kSkipMailAlreadyRead, false);
    store::testing::FillConferences({{1, "General"}, {2, "Other"}}, s.packet);
    store::testing::FillPacket(
        dir_ / "work",
        {
            {.conference = 1, .number = 11, .from = "Alice", .subject = "A", .text = "One."},
            {.conference = 2, .number = 12, .from = "Bob", .subject = "B", .text = "Two."},
        },
        s.packet);
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      for (int r = 1; r <= b.FrameRows(); ++r) rows.push_back(b.RowText(r));
    });
  }
  bool Shown(std::string_view text) const {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Runs menu entry `code` carrying `command`, as the desktop does.
  void RunEntry(std::uint32_t code, const std::string& command, bool packet_menu = false) {
    pf::MenuItem item;
    item.key = code;
    item.text = "Mine";
    item.command = command;
    NoDesktop desktop;
    DesktopCommandContext context{s, hk.kit(), desktop, &item, packet_menu};
    RunDesktopCommand(code, context);
  }

  test::ScratchDir dir_;
  pf::HeadlessKit hk{25};
  Session s;
  std::vector<std::string> rows;
};

TEST_F(PadServicesTest, AUserCommandReadsItsConference) {
  // The message list of conference 2, its message, back out of both.
  hk.backend().PushKeys({pf::kKeyEnter, pf::kKeyEsc, pf::kKeyEsc});
  RunEntry(200, "*READ 2");
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_TRUE(Shown("Two."));
  EXPECT_FALSE(Shown("One."));

  // The shipped "Read netmail" in a packet without a netmail conference.
  rows.clear();
  hk.backend().PushKey(pf::kKeyEnter);
  RunEntry(152, "*READ NETMAIL");
  EXPECT_TRUE(Shown("NETMAIL AREA NOT DEFINED WITH MAIL PACKET"));
}

TEST_F(PadServicesTest, ProgramsRunAndAMissingOneIsReported) {
  RunEntry(151, "*DOS echo ran > " + (dir_ / "out.txt").string());
  EXPECT_EQ(test::ReadText(dir_ / "out.txt"), "ran\n");

  // A missing program: the runner's own problem report when it checks programs first,
  // else the command's notice once the shell could not find it.
  hk.backend().PushKey(pf::kKeyEnter);
  RunEntry(151, "*DOS no-such-program-of-poread-tests");
  EXPECT_TRUE(Shown("no-such-program-of-poread-tests"));
  EXPECT_EQ(hk.backend().Pending(), 0u);
  s.config.Set(config::kCheckProgramExistence, false);
  rows.clear();
  hk.backend().PushKey(pf::kKeyEnter);
  RunEntry(151, "*DOS no-such-program-of-poread-tests");
  EXPECT_TRUE(Shown("was not found"));

  // The BBS's own menu asks first; No runs nothing.
  hk.backend().PushKey(pf::CharKey('n'));
  RunEntry(151, "*DOS echo bbs > " + (dir_ / "bbs.txt").string(), true);
  EXPECT_TRUE(Shown("The BBS's menu asks to run"));
  EXPECT_FALSE(fs::exists(dir_ / "bbs.txt"));
}

TEST_F(PadServicesTest, RequestsAndTheServicesListOfThePacket) {
  s.packet.description.FileRequestLimit = 2;
  hk.backend().PushText("a.zip");
  hk.backend().PushKey(pf::kKeyEnter);
  hk.backend().PushText("b.zip");
  hk.backend().PushKey(pf::kKeyEnter);  // Enter on the last row accepts
  NoDesktop desktop;
  DesktopCommandContext context{s, hk.kit(), desktop, nullptr};
  RunDesktopCommand(18, context);
  EXPECT_EQ(test::ReadText(dir_ / "work" / "POFILE.REQ"), "A.ZIP\r\nB.ZIP\r\n");

  // services.po: a line that reads conference 1, chosen and left again.
  test::WriteText(dir_ / "work" / "SERVICES.PO", "First conference | *READ 1\r\n");
  hk.backend().PushKeys({pf::kKeyEnter, pf::kKeyEnter, pf::kKeyEsc, pf::kKeyEsc, pf::kKeyEsc});
  RunDesktopCommand(17, context);
  EXPECT_EQ(hk.backend().Pending(), 0u);
  EXPECT_TRUE(Shown("First conference"));
  EXPECT_TRUE(Shown("One."));

  EXPECT_EQ(UserPadFile(s), dir_ / "in" / "PAD.TXT");
  test::WriteText(dir_ / "in" / "pad.txt", "x|y\r\n");
  EXPECT_EQ(UserPadFile(s), dir_ / "in" / "pad.txt");
}

}  // namespace
}  // namespace poread::session
