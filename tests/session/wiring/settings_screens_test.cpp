// The configuration screens as the session runs them: what follows an accepted screen.

#include "session/wiring/settings_screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/record/config_record.h"
#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

namespace fs = std::filesystem;
using config::ConfigScreenId;

class SettingsScreensTest : public ::testing::Test {
 protected:
  SettingsScreensTest() {
    s_.language.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    fs::create_directory(dir_ / "start");
    s_.startup_path = (dir_ / "start").string() + "/";
    s_.program_path = s_.startup_path;
    s_.work_dir = s_.startup_path + "WORK/";
  }
  platform::HeadlessBackend& keys() { return hk_.backend(); }
  bool Run(ConfigScreenId id) { return RunSettingsScreen(s_, hk_.kit(), id); }

  platform::HeadlessKit hk_{platform::kRows25};
  test::ScratchDir dir_;
  Session s_;
};

TEST_F(SettingsScreensTest, MailLocationScreenSetsTheDirectoriesInUse) {
  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("../other");
  keys().PushKeys({platform::kKeyF10, 'Y'});  // "../other" does not exist yet: made
  ASSERT_TRUE(Run(ConfigScreenId::kMailLocation));
  EXPECT_EQ(s_.config.Get(config::kInboundMailDirectory), "../other");
  EXPECT_EQ(s_.inbound_dir, (dir_ / "other").string() + "/");
  EXPECT_EQ(s_.work_dir, s_.startup_path + "WORK/");

  const config::ConfigRecord before = s_.config;
  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("changed");
  keys().PushKey(platform::kKeyEsc);
  EXPECT_FALSE(Run(ConfigScreenId::kMailLocation));
  EXPECT_EQ(s_.config, before);

  // While a packet is open its work directory stays where the packet is.
  s_.packet_open = true;
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kMailLocation));
  EXPECT_EQ(s_.work_dir, s_.startup_path + "WORK/");
}

// The hot keys and the screen saver take their new settings at once.
TEST_F(SettingsScreensTest, HotKeysAndSaverFollowAtOnce) {
  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("$vi ?");
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kHotKeys));
  EXPECT_EQ(s_.keys.Table().alt_e, "$vi ?");
  EXPECT_EQ(s_.keys.Table().pick_list_file, "@PICKLIST.LIS");

  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("5");
  keys().PushKeys(
      {platform::kKeyTab, platform::kKeyTab, platform::kKeyTab, 'Y', platform::kKeyF10});
  ASSERT_TRUE(Run(ConfigScreenId::kScreenSaver));
  EXPECT_EQ(s_.keys.Saver().Settings().minutes, 5);
  EXPECT_TRUE(s_.keys.Saver().Settings().blank_first);
}

// The activity log is switched on from its screen: the new log starts a session of its
// own, and switching it off again ends that session.
// Accepting the speech options switches speech on or off at once, with their switches.
TEST_F(SettingsScreensTest, SpeechOptionsReachTheSpeechAtOnce) {
  s_.config.Set(config::kUseTalkingCursorForMenus, true);
  s_.config.Set(config::kUseTalkingCursorForForms, false);
  s_.voice.StartLog((dir_ / "sfi.log").string());
  keys().PushKeys({'Y', platform::kKeyF10});
  ASSERT_TRUE(Run(ConfigScreenId::kSpeech));
  EXPECT_TRUE(s_.speech);
  EXPECT_TRUE(hk_.kit().Speaking());
  EXPECT_TRUE(hk_.kit().speech().menus);
  EXPECT_FALSE(hk_.kit().speech().forms);
  // The screen speaks through it now: its first field when it opens.
  keys().PushKeys({'N', platform::kKeyF10});
  ASSERT_TRUE(Run(ConfigScreenId::kSpeech));
  EXPECT_FALSE(s_.speech);
  EXPECT_FALSE(hk_.kit().Speaking());
  EXPECT_EQ(test::ReadText(dir_ / "sfi.log"), "Use Speech Friendly Interface       :\nYES\n");
}

TEST_F(SettingsScreensTest, LogPathSwitchesTheLogOnAndOff) {
  ASSERT_FALSE(s_.log.active());
  keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("logs");
  keys().PushKeys({platform::kKeyF10, 'Y'});
  ASSERT_TRUE(Run(ConfigScreenId::kFilePaths));
  EXPECT_TRUE(s_.log.active());
  EXPECT_EQ(s_.log_file, s_.startup_path + "logs/poread.log");

  keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("nul");
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kFilePaths));
  EXPECT_FALSE(s_.log.active());
  const std::string text = test::ReadText(dir_ / "start/logs/poread.log");
  EXPECT_NE(text.find("START CALDIN PONDRA V4.01P ON "), std::string::npos) << text;
  EXPECT_NE(text.find("STOP SESSION"), std::string::npos) << text;
}

}  // namespace
}  // namespace poread::session
