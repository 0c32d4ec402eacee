// Saving the settings never writes into the program's own directory: a configuration or a
// colour file read from there is written to the user's directory, and the session goes on
// with the copy.

#include "session/app/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace poread::session {
namespace {

namespace fs = std::filesystem;

TEST(SettingsFiles, ReadFromTheProgramDirectoryWrittenToTheUsers) {
  test::ScratchDir root;
  const std::string program = (root / "prog").string() + "/";
  const std::string user = (root / "home").string() + "/";
  fs::create_directories(program);
  fs::create_directories(user);
  Session s;
  s.startup_path = user;
  s.program_path = program;
  s.user_dir = user;
  s.cfg_file = program + "POREAD.CFG";
  s.def_cfg_file = s.cfg_file;
  s.color_file = program + "POREAD.CLR";
  s.config.Set(config::kInboundMailDirectory, "mine");

  const SettingsSave cfg = SaveConfigurationFile(s);
  EXPECT_EQ(cfg.result, 0);
  EXPECT_EQ(cfg.file, user + "POREAD.CFG");
  EXPECT_EQ(s.cfg_file, user + "POREAD.CFG");
  EXPECT_EQ(s.def_cfg_file, user + "POREAD.CFG");
  const SettingsSave colours = SaveColourFile(s);
  EXPECT_EQ(colours.result, 0);
  EXPECT_EQ(s.color_file, user + "POREAD.CLR");
  EXPECT_TRUE(fs::exists(user + "POREAD.CFG"));
  EXPECT_TRUE(fs::exists(user + "POREAD.CLR"));
  EXPECT_TRUE(fs::is_empty(program));

  config::ConfigRecord back;
  ASSERT_EQ(config::LoadConfig(back, s.cfg_file), 0);
  EXPECT_EQ(back.Get(config::kInboundMailDirectory), "mine");

  // A file anywhere else is written where it is.
  s.cfg_file = (root / "other.cfg").string();
  EXPECT_EQ(SaveConfigurationFile(s).file, s.cfg_file);
  EXPECT_EQ(s.def_cfg_file, user + "POREAD.CFG");
}

}  // namespace
}  // namespace poread::session
