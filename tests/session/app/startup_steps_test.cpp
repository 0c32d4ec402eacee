/*
 * Runs PrepareSession on a throwaway directory tree and checks the Session it fills: which files
 * are chosen, which directories are derived from the switches, and when the start ends early.
 * Fixture supplies the current directory, the program directory, the environment variables and a
 * sink for printed lines, so nothing depends on the machine's own setup. Tests change files,
 * variables or arguments first and then call Prepare, usually with a fresh Session for each start.
 * The last test calls the two path rules directly.
 */
#include "session/app/startup_steps.h"

#include <gtest/gtest.h>

#include <map>

#include "config/record/config_record.h"
#include "session/services/command_line.h"
#include "session/wiring/session_contexts.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

using test::ScratchDir;
using test::WriteText;

// A start-up environment over a scratch tree: the program directory holds POLANG.DEF,
// the current directory is `cwd`.
struct Fixture {
  // root must stay the first member: members are initialised in declaration order, and the two
  // paths below are built from it. Both paths end in a slash because the tests append bare file
  // names to them.
  ScratchDir root;
  std::string program = (root / "prog").string() + "/";
  std::string cwd = (root / "cwd").string() + "/";
  std::map<std::string, std::string> env;
  std::vector<std::string> printed;

  // Without a language file the start fails, so every fixture begins with one. Its two texts are
  // read back in the switches test.
  Fixture() {
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(cwd);
    WriteText(program + "POLANG.DEF", "MSG024 Abandon?\nMSG197 Quit?\n");
  }

  // Both callbacks hold a pointer to the fixture, so the environment must not outlive it.
  // Variables are looked up at the time of the call, and one that is not in the map gives nullopt
  // rather than an empty text.
  StartupEnvironment Env() {
    StartupEnvironment e;
    e.current_dir = cwd;
    e.program_path = program;
    e.getenv = [this](std::string_view name) -> std::optional<std::string> {
      auto it = env.find(std::string(name));
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    e.print_line = [this](std::string_view line) { printed.emplace_back(line); };
    return e;
  }

  // Printed lines pile up over several calls on one fixture, so a test that compares them after a
  // second start clears the list in between.
  PrepareResult Prepare(Session& s, std::vector<std::string> args) {
    s.args = std::move(args);
    return PrepareSession(s, Env());
  }
};

TEST(StartupSteps, ConfigurationSwitchNamesAFileWithoutSearching) {
  Fixture f;
  WriteText(f.program + "MY.CFG", "");  // a search would find this one
  Session s;
  ASSERT_TRUE(f.Prepare(s, {"-cmy"}).ok);
  // A name without an extension gets .CFG and keeps its own case, giving my.CFG under the current
  // directory. The next start shows that a given extension, as in my.dat, stays.
  EXPECT_EQ(s.cfg_file, f.cwd + "my.CFG");
  EXPECT_EQ(s.def_cfg_file, s.cfg_file);
  EXPECT_TRUE(s.setup_pending);  // my.CFG does not exist

  Session t;
  ASSERT_TRUE(f.Prepare(t, {"-Cmy.dat"}).ok);
  EXPECT_EQ(t.cfg_file, f.cwd + "my.dat");
}

TEST(StartupSteps, WithoutSwitchTheConfigurationIsSearchedThenMadeInTheStartDirectory) {
  Fixture f;
  Session s;
  ASSERT_TRUE(f.Prepare(s, {}).ok);
  // The program's own directory is never written: a configuration found nowhere is made
  // where the program was started, and so are the colours and the log.
  EXPECT_EQ(s.user_dir, f.cwd);
  EXPECT_EQ(s.cfg_file, f.cwd + "POREAD.CFG");
  EXPECT_EQ(s.color_file, f.cwd + "POREAD.CLR");
  EXPECT_EQ(s.menu_file, f.program + "CPMENU.LIB");
  EXPECT_EQ(s.poert_file, f.program + "POERT.DAT");

  // The file is now found along the search, and cfg_file carries the spelling it has on disk, not
  // the standard upper-case name.
  WriteText(f.program + "poread.cfg", "");
  Session t;
  ASSERT_TRUE(f.Prepare(t, {}).ok);
  EXPECT_EQ(t.cfg_file, f.program + "poread.cfg");  // read from there, saved elsewhere
}

TEST(StartupSteps, UserFilesGoBesideTheConfigurationGivenWithTheSwitch) {
  Fixture f;
  const std::string home = (f.root / "home").string() + "/";
  std::filesystem::create_directories(home);
  WriteText(f.program + "POREAD.CLR", "");
  WriteText(home + "SIGN.LIS", "");
  config::ConfigRecord saved;
  // With an empty log path in the record the log falls to the user's directory, which is what the
  // log_file check relies on.
  saved.Set(config::kPoreadLogPath, "");
  ASSERT_EQ(config::SaveConfig(saved, home + "bbs.cfg"), 0);
  Session s;
  ASSERT_TRUE(f.Prepare(s, {"-C" + home + "bbs.cfg"}).ok);
  EXPECT_EQ(s.user_dir, home);
  EXPECT_EQ(s.color_file, f.program + "POREAD.CLR");  // found along the search list
  EXPECT_EQ(s.log_file, home + "poread.log");
  // The switch also puts home on the search list; otherwise this file, which exists nowhere else,
  // would not be found.
  EXPECT_EQ(SearchFile(FileContextOf(s), "SIGN.LIS"), home + "SIGN.LIS");

  // Both directories now hold a colour file, so this start shows which of them wins.
  WriteText(home + "poread.clr", "");
  Session t;
  ASSERT_TRUE(f.Prepare(t, {"-C" + home + "bbs.cfg"}).ok);
  EXPECT_EQ(t.color_file, home + "poread.clr");  // beside the configuration first
}

TEST(StartupSteps, PacketPatternsSwitchHoldsForThisRunOnly) {
  Fixture f;
  config::ConfigRecord saved;
  ASSERT_EQ(config::SaveConfig(saved, f.cwd + "POREAD.CFG"), 0);
  // The bytes are kept so that the end of the test can prove that the override changed the
  // session's record but not the file.
  const auto before = test::ReadBytes(f.cwd + "POREAD.CFG");
  Session s;
  ASSERT_TRUE(f.Prepare(s, {"-L*.ZIP"}).ok);
  EXPECT_EQ(s.config.Get(config::kSearchSpecification), "*.ZIP");
  EXPECT_TRUE(s.patterns_overridden);
  EXPECT_FALSE(s.setup_pending);
  EXPECT_EQ(test::ReadBytes(f.cwd + "POREAD.CFG"), before);
}

TEST(StartupSteps, OldConfigurationIsUpgradedAndAsksForSetup) {
  Fixture f;
  config::ConfigRecord old;
  ASSERT_EQ(config::SaveConfig(old, f.cwd + "POREAD.CFG"), 0);
  auto bytes = test::ReadBytes(f.cwd + "POREAD.CFG");
  const std::string tag = "PO3.02";
  // The version is stored as a length byte at index 1 with the text from index 2 on. Writing 6 and
  // then PO3.02 makes the file pass for an old one; the length must be set along with the text.
  bytes[1] = static_cast<std::uint8_t>(tag.size());
  std::copy(tag.begin(), tag.end(), bytes.begin() + 2);
  test::WriteBytes(f.cwd + "POREAD.CFG", bytes);

  Session s;
  ASSERT_TRUE(f.Prepare(s, {}).ok);
  EXPECT_TRUE(s.setup_pending);
  EXPECT_EQ(s.config.Get(config::kConfigVersion), "PO4.01P");
  // Both upgrade steps run, in ascending order, before the line about the new fields.
  EXPECT_EQ(f.printed,
            (std::vector<std::string>{"Adjusting for PO4.00....", "Adjusting for PO4.01....",
                                      "Old Configuration...Setting new fields.."}));
}

TEST(StartupSteps, LanguageFileFailuresEndTheRunWithTheirLines) {
  Fixture f;
  std::filesystem::remove(f.program + "POLANG.DEF");
  Session s;
  PrepareResult r = f.Prepare(s, {});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(f.printed, (std::vector<std::string>{"Missing Pondra Language File: POLANG.DEF"}));

  // The entry number is repeated on the second line, so the file opens but loading fails, and the
  // message names both the number and the line.
  WriteText(f.program + "POLANG.DEF", "MSG012 one\nMSG012 two\n");
  f.printed.clear();
  Session t;
  EXPECT_FALSE(f.Prepare(t, {}).ok);
  EXPECT_EQ(f.printed, (std::vector<std::string>{"Duplicate String at #12 at line# 2"}));
}

TEST(StartupSteps, SwitchListAndUnknownSwitchesEndTheRunFirst) {
  Fixture f;
  std::filesystem::remove(f.program + "POLANG.DEF");  // not even looked for
  Session s;
  // The help request counts even after another valid switch. Exit code 0 sets it apart from a
  // failed start, and the exact list shows that no language file message was printed.
  PrepareResult help = f.Prepare(s, {"-cmy", "-?"});
  EXPECT_FALSE(help.ok);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(f.printed, SwitchHelpLines());

  f.printed.clear();
  Session t;
  // The known switch in front is passed over, so the message names -Q.
  PrepareResult unknown = f.Prepare(t, {"-cmy", "-Q"});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.exit_code, kUnknownSwitchExit);
  ASSERT_FALSE(f.printed.empty());
  EXPECT_EQ(f.printed.front(), "poread: unknown switch: -Q");
}

TEST(StartupSteps, DirectoriesSwitchesAndDirectOpen) {
  Fixture f;
  Session s;
  // The -W value gets WORK/ added below it. Relative values are joined to the current directory,
  // and a slash already given, as in in/, is not doubled. The packet name passes its stem on to
  // the reply, hold and BIF names, and 7C is read as hexadecimal.
  ASSERT_TRUE(f.Prepare(s, {"-W/tmp/base", "-Rout", "-Min/", "-OBBS.QWK", "-KW", "/E3=7C"}).ok);
  EXPECT_EQ(s.work_dir, "/tmp/base/WORK/");
  EXPECT_EQ(s.outbound_dir, f.cwd + "out/");
  EXPECT_EQ(s.inbound_dir, f.cwd + "in/");
  EXPECT_TRUE(s.direct_open);
  EXPECT_EQ(s.packet_file, "BBS.QWK");
  EXPECT_EQ(s.reply_file, "BBS.REP");
  EXPECT_EQ(s.hold_file, "BBS.HLD");
  EXPECT_EQ(s.bif_file, "BBS.BIF");
  EXPECT_TRUE(s.keep_work);
  EXPECT_EQ(s.line_break_char, 0x7C);
  EXPECT_EQ(s.Text(197), "Quit?");
  EXPECT_EQ(s.editor_prompt_1, "Abandon?");
}

TEST(StartupSteps, EnvironmentBuildsTheSearchListAndSpeechWords) {
  Fixture f;
  f.env["PSFP"] = "/opt/pondra";
  f.env["PATH"] = "/usr/bin:/bin";
  f.env["SFI"] = "on bios junk";
  Session s;
  ASSERT_TRUE(f.Prepare(s, {}).ok);
  // The start directory comes first, then PSFP, the program directory and the parts of PATH, whose
  // colons become semicolons. The user's directory equals the start directory here and is not
  // listed twice.
  EXPECT_EQ(s.search_path, f.cwd + ";/opt/pondra;" + f.program + ";/usr/bin;/bin");
  EXPECT_TRUE(s.speech);
  EXPECT_TRUE(s.bios_speech);
  EXPECT_FALSE(s.speech_slf);
}

TEST(StartupSteps, WorkDirectoryAndLogFileRules) {
  EXPECT_EQ(WorkDirectoryFor("/tmp", "/home/u/"), "/tmp/WORK/");
  EXPECT_EQ(WorkDirectoryFor("", "/home/u/"), "/home/u/WORK/");
  // A relative value is joined to the second argument and normalised: spool/../work becomes
  // /home/u/work, and WORK/ is added to that.
  EXPECT_EQ(WorkDirectoryFor("spool/../work", "/home/u/"), "/home/u/work/WORK/");
  // The null device, in either case and with or without a colon, gives an empty name, which
  // differs from an empty setting: that one gets the default name.
  EXPECT_EQ(LogFileFor("NUL", "/u/", "/home/u/"), "");
  EXPECT_EQ(LogFileFor("nul:", "/u/", "/home/u/"), "");
  EXPECT_EQ(LogFileFor("", "/u/", "/home/u/"), "/u/poread.log");  // the user's directory
  EXPECT_EQ(LogFileFor("/var/log/pondra", "/u/", "/home/u/"), "/var/log/pondra/poread.log");
  EXPECT_EQ(LogFileFor("logs", "/u/", "/home/u/"), "/home/u/logs/poread.log");
}

}  // namespace
}  // namespace poread::session
