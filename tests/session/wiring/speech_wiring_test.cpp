// The speech start-up step and the switches the session hands on.

#include "session/wiring/speech_wiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "support/speech_server.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

namespace pf = platform;

// Each bracketed heading is followed by its value on the next line. The talking cursor line names
// MENU and FORM but no other cursor, and the reader text line names SCROLL_TOP but not the first
// page, so a test can tell a switch held back by this file from one that is off in the settings.
constexpr const char* kSpeechFile =
    "[TITLE]\nWelcome to Pondra\n[YES NO PROMPT]\nY or N\n"
    "[TALKING CURSOR]\nMENU FORM\n[READER TEXT]\nSCROLL_TOP\n";

class SpeechStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.program_path = dir_.path().string() + "/";
    // With the current version StartSpeech leaves the reader and ANSI settings as the test made
    // them. The test for older configurations overwrites this value before it starts speech.
    s.loaded_config_version = std::string(config::kCurrentConfigVersion);
    // No speech server unless a test starts one.
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + (dir_ / "none.sock").string()).c_str(), 1);
  }
  void TearDown() override {
    // Speech is stopped while the session and the kit still exist. The address is removed as well
    // because the environment belongs to the whole process and would carry over into later tests.
    StopSpeech(s, hk.kit());
    unsetenv("SPEECHD_ADDRESS");
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::string text = test::ReadText(dir_ / "sfi.log");
    // Counts on every log line ending in a newline, so that end + 1 lands on the next line or
    // exactly on the end of the text. For "now\n", end is 3 and at becomes 4, the size, which
    // leaves the single line "now".
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

  test::ScratchDir dir_;
  pf::HeadlessKit hk{25};
  Session s;
};

TEST_F(SpeechStartTest, SpeechOnReadsTheFileSpeaksTheTitleAndSetsTheSwitches) {
  test::WriteText(dir_ / "poread.sfi", kSpeechFile);
  // Everything the speech file can restrict is switched on first, so a switch found off below was
  // turned off by the file and not by its setting.
  for (const config::FlagField f :
       {config::kUseTalkingCursorForMenus, config::kUseTalkingCursorForNormalList,
        config::kUseTalkingCursorForMessageList, config::kUseTalkingCursorForReader,
        config::kUseTalkingCursorForForms, config::kSpeakFirstPageForNewMessages}) {
    s.config.Set(f, true);
  }
  s.config.Set(config::kUseTalkingCursorForHelp, false);
  s.speech = true;  // -SFI
  s.speech_slf = true;
  StartSpeech(s, hk.kit());
  EXPECT_EQ(s.voice.Output(), pf::SpeechOutputKind::kTerminal);
  // The title goes out once on the terminal and once into the log. Comparing whole vectors also
  // proves that nothing else was said during the start.
  EXPECT_EQ(hk.backend().WrittenAtCursor(), std::vector<std::string>{"Welcome to Pondra"});
  EXPECT_EQ(Log(), std::vector<std::string>{"Welcome to Pondra"});
  // These two were not set by the test: starting with speech on writes them into the configuration
  // itself.
  EXPECT_TRUE(s.config.Get(config::kUseSpeechFriendlyInterface));
  EXPECT_TRUE(s.config.Get(config::kTurnOffTickerTape));
  // MENU FORM: the other talking cursors are off whatever the settings say; the reader
  // text line keeps the scroll bar and drops the first page.
  EXPECT_TRUE(s.speech_switches.menus);
  EXPECT_TRUE(s.speech_switches.forms);
  EXPECT_FALSE(s.speech_switches.pick_lists);
  EXPECT_FALSE(s.speech_switches.message_list);
  EXPECT_FALSE(s.speech_switches.reader);
  EXPECT_TRUE(s.speech_switches.scroll_top);
  EXPECT_FALSE(s.speech_switches.first_page);
  EXPECT_TRUE(hk.kit().Speaking());
  EXPECT_TRUE(hk.kit().speech().menus);
  EXPECT_EQ(hk.kit().speech().yes_no_prompt, "Y or N");
  EXPECT_EQ(ChooserSpeechOf(s).talking_cursor, false);
  // Help keeps quiet: its talking cursor is off in the settings.
  EXPECT_FALSE(s.help.Speech());
  // Help follows its own setting even though the file's cursor line names only MENU and FORM.
  // ApplySpeechSettings hands on the change without a second StartSpeech.
  s.config.Set(config::kUseTalkingCursorForHelp, true);
  ApplySpeechSettings(s, hk.kit());
  EXPECT_TRUE(s.help.Speech());
}

TEST_F(SpeechStartTest, MissingFileIsSaidAndOlderConfigurationsGetTheSpeechValues) {
  s.loaded_config_version = "PO4.00";
  // Both are set to the opposite of what the speech values give, so the checks below that they are
  // off can only pass if StartSpeech changed them.
  s.config.Set(config::kUseReaderGrammerMode, true);
  s.config.Set(config::kTurnOnAnsiMail, true);
  s.speech = true;
  StartSpeech(s, hk.kit());
  EXPECT_EQ(hk.backend().WrittenAtCursor(),
            std::vector<std::string>{std::string(pf::kSpeechFileMissing)});
  EXPECT_TRUE(s.config.Get(config::kUseTalkingCursorForHelp));
  EXPECT_TRUE(s.config.Get(config::kUseReaderTalkingQuoter));
  EXPECT_FALSE(s.config.Get(config::kUseReaderGrammerMode));
  EXPECT_FALSE(s.config.Get(config::kTurnOnAnsiMail));
  // No file was read, so no cursor line narrows the switches and pick lists stay on.
  EXPECT_TRUE(s.speech_switches.pick_lists);
  EXPECT_FALSE(s.sfi.title.has_value());
}

TEST_F(SpeechStartTest, SpeechOffSaysNothingAndLeavesTheSettings) {
  test::WriteText(dir_ / "poread.sfi", kSpeechFile);
  // This flag alone does not switch speech on; s.speech stays false through the start.
  s.speech_slf = true;
  StartSpeech(s, hk.kit());
  EXPECT_FALSE(s.speech);
  EXPECT_FALSE(hk.kit().Speaking());
  EXPECT_TRUE(hk.backend().WrittenAtCursor().empty());
  EXPECT_FALSE(s.config.Get(config::kTurnOffTickerTape));
  // Speaking while speech is off must not even create the log, which is why the next check looks
  // for the file and not for its content.
  s.Speak("never");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sfi.log"));
  // Accepting the speech options with speech on switches it on at once.
  s.config.Set(config::kUseSpeechFriendlyInterface, true);
  s.config.Set(config::kUseTalkingCursorForMenus, true);
  ApplySpeechSettings(s, hk.kit());
  EXPECT_TRUE(hk.kit().Speaking());
  EXPECT_TRUE(hk.kit().speech().menus);
  s.Speak("now");
  // The exact match shows that "never" was not kept for later and that switching on through the
  // settings does not speak the file's title.
  EXPECT_EQ(Log(), std::vector<std::string>{"now"});
}

// With the check for a speech system on and speech-dispatcher running, speech goes on by
// itself and reaches the server; -BIOS keeps it on the terminal.
TEST_F(SpeechStartTest, RunningSpeechDispatcherIsFoundAndSpokenTo) {
  test::SpeechServer server;
  // Where the server cannot run, the test is skipped with the reason; TearDown still runs after
  // the skip.
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  test::WriteText(dir_ / "poread.sfi", "[TITLE]\nPondra speaks through the server\n");
  // s.speech is left unset, so finding the server is what turns speech on here.
  s.config.Set(config::kCheckForVocalEyesSpeechSystem, true);
  StartSpeech(s, hk.kit());
  EXPECT_TRUE(s.speech);
  EXPECT_EQ(s.voice.Output(), pf::SpeechOutputKind::kDispatcher);
  EXPECT_TRUE(server.Queued("Pondra speaks through the server"));
  EXPECT_TRUE(hk.backend().WrittenAtCursor().empty());

  // A second session with its own kit reads the same poread.sfi, so its terminal output cannot mix
  // with that of the first. TearDown knows only s, so this one has to be stopped at the end of the
  // test.
  Session bios;
  bios.program_path = s.program_path;
  bios.loaded_config_version = s.loaded_config_version;
  bios.config.Set(config::kCheckForVocalEyesSpeechSystem, true);
  bios.bios_speech = true;
  pf::HeadlessKit other(25);
  StartSpeech(bios, other.kit());
  EXPECT_TRUE(bios.speech);
  EXPECT_EQ(bios.voice.Output(), pf::SpeechOutputKind::kTerminal);
  EXPECT_EQ(other.backend().WrittenAtCursor(),
            std::vector<std::string>{"Pondra speaks through the server"});
  StopSpeech(bios, other.kit());
}

TEST_F(SpeechStartTest, NoSpeechSystemLeavesSpeechOffUnlessAskedFor) {
  // SetUp points the address at a socket nobody has created, so the check finds no speech system
  // and speech stays off.
  s.config.Set(config::kCheckForVocalEyesSpeechSystem, true);
  StartSpeech(s, hk.kit());
  EXPECT_FALSE(s.speech);
}

}  // namespace
}  // namespace poread::session
