// Pad files and pad commands: how lines are taken apart, what each command calls, and the
// pad menu over a real file.

#include "outbound/requests/pad_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
using Kind = PadCommandKind;

TEST(PadCommands, CommandLinesAreTakenApart) {
  struct Case {
    std::string_view line;
    PadCommand want;
  };
  // The command word is matched whole and in any letter case, and is handed back in capitals, so
  // "*EDITOR" is not taken for "*EDIT". The argument loses its outer blanks but keeps its own case
  // and inner spacing. A word without the asterisk is unknown.
  const Case cases[] = {
      {"*READ 12", {Kind::kRead, "*READ", "12"}},
      {"  *read   netmail  ", {Kind::kRead, "*READ", "netmail"}},
      {"*New 12 -TJohn Doe -SMeeting", {Kind::kNew, "*NEW", "12 -TJohn Doe -SMeeting"}},
      {"*VIEW\trules.txt", {Kind::kView, "*VIEW", "rules.txt"}},
      {"*DOS  ls -l /tmp", {Kind::kDos, "*DOS", "ls -l /tmp"}},
      {"*FORM order.frm", {Kind::kForm, "*FORM", "order.frm"}},
      {"*EDIT", {Kind::kEdit, "*EDIT", ""}},
      {"*EDITOR x", {Kind::kUnknown, "*EDITOR", "x"}},
      {"READ 12", {Kind::kUnknown, "READ", "12"}},
      {"", {Kind::kUnknown, "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePadCommand(c.line), c.want) << c.line;
}

TEST(PadCommands, PadLinesSplitAtTheFirstBar) {
  struct Case {
    std::string_view line;
    PadEntry want;
  };
  // Later bars belong to the command, so a shell pipe survives. A line without a bar is all title
  // with an empty command, and blanks around the bar are dropped on both sides.
  const Case cases[] = {
      {"Read the rules   |   *VIEW rules.txt", {"Read the rules", "*VIEW rules.txt"}},
      {"A | *DOS echo a|b", {"A", "*DOS echo a|b"}},
      {"No command here", {"No command here", ""}},
      {"|*EDIT", {"", "*EDIT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPadLine(c.line), c.want) << c.line;
}

TEST(PadCommands, TargetsAndSwitches) {
  using T = PadTarget::Kind;
  struct Case {
    std::string_view argument;
    bool personal;
    PadTarget want;
  };
  // The two flags in each result are direct and keyword. Naming one of them turns the other off;
  // naming neither or both leaves both on. The bool passed in says whether PERSONAL is allowed at
  // all. A number that is negative or too large is bad, not wrapped, and the word is kept for the
  // error notice.
  const Case cases[] = {
      {"12 -SHi", true, {T::kConference, 12, true, true, "12"}},
      {"0", false, {T::kConference, 0, true, true, "0"}},
      {"netmail -TSam", false, {T::kNetmail, 0, true, true, "netmail"}},
      {"PERSONAL", true, {T::kPersonal, 0, true, true, "PERSONAL"}},
      {"personal direct", true, {T::kPersonal, 0, true, false, "personal"}},
      {"PERSONAL KEYWORD", true, {T::kPersonal, 0, false, true, "PERSONAL"}},
      {"PERSONAL keyword DIRECT", true, {T::kPersonal, 0, true, true, "PERSONAL"}},
      {"PERSONAL", false, {T::kBad, 0, true, true, "PERSONAL"}},
      {"twelve", true, {T::kBad, 0, true, true, "twelve"}},
      {"-5", true, {T::kBad, 0, true, true, "-5"}},
      {"99999999999", true, {T::kBad, 0, true, true, "99999999999"}},
      {"", true, {T::kBad, 0, true, true, ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParsePadTarget(c.argument, c.personal), c.want) << c.argument;

  struct Switches {
    std::string argument;
    std::string to, subject, import, address;
  };
  // A switch value runs to the next dash that follows a blank, so "-SLunch - noon" gives just
  // "Lunch". Switch letters count in either case, values lose their outer blanks, the recipient is
  // cut at 35 characters, and a bare dash sets nothing.
  const Switches switches[] = {
      {"12 -TJohn Doe -SMeeting notes", "John Doe", "Meeting notes", "", ""},
      {"12 -SLunch - noon", "", "Lunch", "", ""},
      {"NETMAIL -a1:2/3 -t  Sam  -iletter.txt", "Sam", "", "letter.txt", "1:2/3"},
      {"12 -T" + std::string(40, 'x'), std::string(35, 'x'), "", "", ""},
      {"12", "", "", "", ""},
      {"12 -", "", "", "", ""},
  };
  for (const Switches& c : switches) {
    const NewMessagePreset p = ParseNewSwitches(c.argument);
    EXPECT_EQ(p.to, c.to) << c.argument;
    EXPECT_EQ(p.subject, c.subject) << c.argument;
    EXPECT_EQ(p.import_file, c.import) << c.argument;
    EXPECT_EQ(p.dest_address, c.address) << c.argument;
  }
  EXPECT_EQ(PadTargetErrorText("twelve"), "ERROR WITH *NEW twelve COMMAND");
}

TEST(PadCommands, PadFilesOfManyLinesLongLinesAndBinaryBytes) {
  test::ScratchDir dir;
  // Far more entries than a screen can show: the loader must keep them all, in order.
  std::string many;
  for (int i = 1; i <= 5000; ++i)
    many += "Entry " + std::to_string(i) + " | *READ " + std::to_string(i) + "\r\n";
  test::WriteText(dir / "many", many);
  const std::optional<std::vector<PadEntry>> entries = LoadPadFile(dir / "many");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 5000u);
  EXPECT_EQ(entries->back(), (PadEntry{"Entry 5000", "*READ 5000"}));

  // The first line is cut to 255 characters before it is split, so its bar at position 301 is lost
  // and the command stays empty. The second needs an explicit length because of the NUL inside it;
  // the NUL and the escape byte are each turned into a blank.
  test::WriteText(dir / "odd",
                  std::string(300, 'a') + "|*EDIT\n" + std::string("B\0i\x1bn|*VIEW x\x07", 13));
  const std::optional<std::vector<PadEntry>> odd = LoadPadFile(dir / "odd");
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->size(), 2u);
  EXPECT_EQ((*odd)[0], (PadEntry{std::string(255, 'a'), ""}));  // the bar was past 255
  EXPECT_EQ((*odd)[1], (PadEntry{"B i n", "*VIEW x"}));

  // A file that cannot be found gives no value, which callers can tell from a pad without entries.
  EXPECT_FALSE(LoadPadFile(dir / "missing"));
}

// Pad actions that record what they were asked to do.
class PadRun : public ::testing::Test {
 protected:
  PadRun() : actions_(hk_.kit()) {
    // Copies the whole screen at every poll, so a notice can still be found after a key has closed
    // it. Rows count from 1.
    hk_.backend().OnPoll([this](platform::HeadlessBackend& b) {
      for (int r = 1; r <= b.FrameRows(); ++r) seen_.push_back(b.RowText(r));
    });
    actions_.packet_open = true;
    actions_.netmail = 7;
    // Conferences 3 and 7 exist, and 7 is also netmail; commands for any other number should reach
    // no action.
    actions_.has_conference = [](std::int32_t n) { return n == 3 || n == 7; };
    actions_.read_conference = [this](std::int32_t n) { Did("read " + std::to_string(n)); };
    actions_.read_personal = [this](bool d, bool k) {
      Did(std::string("personal") + (d ? " direct" : "") + (k ? " keyword" : ""));
    };
    actions_.new_message = [this](std::int32_t n, const NewMessagePreset& p) {
      Did("new " + std::to_string(n) + " to=" + p.to + " subject=" + p.subject +
          " import=" + p.import_file + " address=" + p.dest_address);
    };
    actions_.view_file = [this](const fs::path& f) { Did("view " + f.string()); };
    actions_.run_command = [this](const std::string& c) { Did("run " + c); };
    actions_.fill_form = [this](const fs::path& f) { Did("form " + f.string()); };
    actions_.edit_file = [this](const fs::path& f) { Did("edit " + f.string()); };
    actions_.confirm_run = [this](const std::string& c) {
      Did("asked " + c);
      return agree_;
    };
    actions_.pad_file = "/in/PAD.TXT";
    actions_.work_dir = "/work";
  }
  void Did(std::string what) { done_.push_back(std::move(what)); }
  // Searches all that has been on screen since seen_ was last cleared, not just the latest run. A
  // test that expects a text to be absent would have to clear it first.
  bool Shown(std::string_view text) const {
    for (const std::string& row : seen_) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Runs `line`; notices are closed with a key.
  std::vector<std::string> Run(std::string_view line) {
    // Clearing the list makes each result hold the calls of this one command. The key is queued
    // before the command starts, because a notice waits for it inside the call.
    done_.clear();
    hk_.backend().PushKey(platform::kKeyEnter);
    RunPadCommand(actions_, line);
    return done_;
  }

  // Must stay declared above actions_, which is built from its kit: members are set up in the
  // order of their declaration.
  platform::HeadlessKit hk_{platform::kRows25};
  PadActions actions_;
  std::vector<std::string> done_;
  std::vector<std::string> seen_;
  // Programs from a packet are refused unless a test sets this.
  bool agree_ = false;
};

using Calls = std::vector<std::string>;

TEST_F(PadRun, EachCommandReachesItsAction) {
  struct Case {
    std::string_view line;
    Calls want;
  };
  // These commands do not come from a packet, so paths are passed on as written and *DOS runs
  // without asking. *NEW takes no PERSONAL, since a message needs one conference to go to. *VIEW
  // without a file does nothing, whereas *EDIT falls back to the pad file itself.
  const Case cases[] = {
      {"*READ 3", {"read 3"}},
      {"*READ NETMAIL", {"read 7"}},
      {"*READ 12", {}},  // not in the packet: nothing happens
      {"*READ PERSONAL KEYWORD", {"personal keyword"}},
      {"*NEW 3 -TJohn Doe -SMeeting notes",
       {"new 3 to=John Doe subject=Meeting notes import= address="}},
      {"*NEW netmail -A2:3/4 -I/home/me/letter.txt",
       {"new 7 to= subject= import=/home/me/letter.txt address=2:3/4"}},
      {"*NEW PERSONAL", {}},
      {"*VIEW /etc/motd", {"view /etc/motd"}},
      {"*VIEW", {}},
      {"*DOS ls -l", {"run ls -l"}},
      {"*FORM order.frm", {"form order.frm"}},
      {"*EDIT", {"edit /in/PAD.TXT"}},
      {"*EDIT notes.txt", {"edit notes.txt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.want) << c.line;
}

TEST_F(PadRun, BadWordsAndUnknownCommandsAreShown) {
  EXPECT_EQ(Run("*NEW twelve -SHi"), Calls{});
  EXPECT_TRUE(Shown("ERROR WITH *NEW twelve COMMAND"));
  EXPECT_EQ(Run("*READ lots"), Calls{});
  EXPECT_TRUE(Shown("ERROR WITH *NEW lots COMMAND"));
  EXPECT_EQ(Run("*jump  to it"), Calls{});
  // An unknown command is shown rebuilt from its parts: the word in capitals, one blank, then the
  // argument in its own case.
  EXPECT_TRUE(Shown("*JUMP to it"));

  actions_.netmail.reset();
  EXPECT_EQ(Run("*READ NETMAIL"), Calls{});
  EXPECT_TRUE(Shown("NETMAIL AREA NOT DEFINED WITH MAIL PACKET"));

  // Reading and writing need an open packet.
  actions_.packet_open = false;
  seen_.clear();
  EXPECT_EQ(Run("*READ 3"), Calls{});
  EXPECT_EQ(Run("*NEW 3"), Calls{});
  // Viewing a file does not depend on the packet, so it still works where *READ and *NEW have just
  // done nothing.
  EXPECT_EQ(Run("*VIEW a.txt"), Calls{"view a.txt"});
}

TEST_F(PadRun, APacketsCommandsRunProgramsOnlyWhenAllowedAndStayInTheWorkDirectory) {
  actions_.from_packet = true;
  // The question is asked but the answer is no, so no run call may follow it.
  EXPECT_EQ(Run("*DOS rm -rf ~"), (Calls{"asked rm -rf ~"}));
  agree_ = true;
  EXPECT_EQ(Run("*DOS door-tool"), (Calls{"asked door-tool", "run door-tool"}));
  // From here on, only the last part of a path is kept and put under the work directory:
  // ../../etc/passwd becomes /work/passwd. The import file of *NEW is treated the same way. *EDIT
  // without an argument still opens the pad file at its own path.
  EXPECT_EQ(Run("*VIEW ../../etc/passwd"), Calls{"view /work/passwd"});
  EXPECT_EQ(Run("*FORM /tmp/order.frm"), Calls{"form /work/order.frm"});
  EXPECT_EQ(Run("*EDIT ~/.profile"), Calls{"edit /work/.profile"});
  EXPECT_EQ(Run("*NEW 3 -I/home/me/.ssh/id"), Calls{"new 3 to= subject= import=/work/id address="});
  EXPECT_EQ(Run("*EDIT"), Calls{"edit /in/PAD.TXT"});
}

TEST_F(PadRun, ThePadMenuRunsTheChosenEntryAndComesBack) {
  test::ScratchDir dir;
  test::WriteText(dir / "PAD.TXT",
                  "Rules | *VIEW rules.txt\r\nNetmail|*READ NETMAIL\r\nOdd line\r\n");
  PadMenuLook look;
  look.title = "[ Pads ]";
  look.missing_notice = "Cannot open %s.";
  // Second entry, then the third (no command: shown as an unknown one), then leave.
  hk_.backend().PushKeys({platform::kKeyDown, platform::kKeyEnter, platform::kKeyDown,
                          platform::kKeyEnter, platform::kKeyEnter, platform::kKeyEsc});
  // The second Down reaches the third entry only if the menu comes back with the second one still
  // selected. The Enter after that closes the notice for the line without a command, and Esc then
  // leaves the menu.
  EXPECT_TRUE(ShowPadMenu(actions_, look, dir / "PAD.TXT"));
  EXPECT_EQ(done_, Calls{"read 7"});
  EXPECT_TRUE(Shown("[ Pads ]"));
  EXPECT_TRUE(Shown("Odd line"));

  hk_.backend().PushKey(platform::kKeyEnter);
  EXPECT_FALSE(ShowPadMenu(actions_, look, dir / "NONE.TXT"));
  // The %s in the notice is filled with the file name alone, without its directory.
  EXPECT_TRUE(Shown("Cannot open NONE.TXT."));
}

}  // namespace
}  // namespace poread::outbound
