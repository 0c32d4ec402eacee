/*
 * Exercises the upgrade of a loaded configuration record and its colour record, where the version
 * tag stored in the configuration decides which steps run. The tests prepare both records, pass
 * them through Upgrade(), and then compare the progress lines, the outcome flags and the stored
 * bytes. One table fixes which steps belong to which tag, and another test fills the records with
 * a marker byte to show exactly what the steps write. The last tests tie the written colours to a
 * fresh record's defaults and cover an overlong program path and the start-up colour rule.
 */
#include "config/record/config_upgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace poread::config {
namespace {

const std::string kLine301 = "Adjusting for PO3.01....";
const std::string kLine302 = "Adjusting for PO3.02....";
const std::string kLine400 = "Adjusting for PO4.00....";
const std::string kLine401 = "Adjusting for PO4.01....";
const std::string kDone = "Old Configuration...Setting new fields..";

// What one upgrade left behind: the progress lines in the order they were reported, and the
// returned outcome. The records themselves are changed in place.
struct UpgradeRun {
  std::vector<std::string> lines;
  UpgradeOutcome outcome;
};

UpgradeRun Upgrade(ConfigRecord& config, ColourRecord& colours,
                   std::string_view program_path = "/opt/poread/") {
  UpgradeRun run;
  // Each reported view is copied into a string, so the lines stay valid after the callback has
  // returned.
  run.outcome = UpgradeConfig(config, colours, program_path,
                              [&](std::string_view line) { run.lines.emplace_back(line); });
  return run;
}

TEST(ConfigUpgrade, RunsTheStepsAboveTheLoadedTag) {
  struct Case {
    std::string tag;
    std::vector<std::string> lines;
    bool setup_pending;
  };
  // A step runs when the loaded tag is below its own: "PO3.02" skips the first two and leaves
  // PO4.00, PO4.01 and the closing line. An empty tag counts as older than all of them. Setup
  // stays pending only for tags below PO4.00.
  const Case cases[] = {
      {"PO3.00", {kLine301, kLine302, kLine400, kLine401, kDone}, true},
      {"", {kLine301, kLine302, kLine400, kLine401, kDone}, true},
      {"PO3.01", {kLine302, kLine400, kLine401, kDone}, true},
      {"PO3.02", {kLine400, kLine401, kDone}, true},
      {"PO4.00", {kLine401, kDone}, false},
      {"PO4.01", {}, false},  // below "PO4.01P" but no step left to run
      {"PO4.01P", {}, false},
      {"PO5.00", {}, false},
  };
  for (const Case& c : cases) {
    ConfigRecord config;
    config.Set(kConfigVersion, c.tag);
    // A revision that is not empty makes its clearing visible after an upgrade, and its survival
    // visible when nothing runs.
    config.Set(kConfigRevision, "rev");
    ColourRecord colours;
    // The copies are taken after the tag and revision are set, so a run without steps must leave
    // both records equal to them.
    const ConfigRecord config_before = config;
    const ColourRecord colours_before = colours;

    const UpgradeRun run = Upgrade(config, colours);
    EXPECT_EQ(run.lines, c.lines) << c.tag;
    EXPECT_EQ(run.outcome.setup_pending, c.setup_pending) << c.tag;
    EXPECT_EQ(run.outcome.upgraded, !c.lines.empty()) << c.tag;
    if (c.lines.empty()) {
      EXPECT_EQ(config, config_before) << c.tag;
      EXPECT_EQ(colours, colours_before) << c.tag;
    } else {
      EXPECT_EQ(config.Get(kConfigVersion), "PO4.01P") << c.tag;
      EXPECT_EQ(config.Get(kConfigRevision), "") << c.tag;
    }
  }
}

// Every field and colour entry the steps set, starting from records full of 0xEE.
TEST(ConfigUpgrade, AllStepsSetTheirFields) {
  ConfigRecord config;
  // The fill must come before the tag, or it would overwrite it. No step is expected to write
  // 0xEE, so a field that a step missed still shows that value. "PO2.00" lies below every step, so
  // all four run.
  config.image().fill(0xEE);
  config.Set(kConfigVersion, "PO2.00");
  ColourRecord colours;
  colours.image().fill(0xEE);

  const UpgradeRun run = Upgrade(config, colours, "/opt/poread/");
  ASSERT_TRUE(run.outcome.upgraded);

  // PO3.01
  EXPECT_EQ(config.Get(kSignatureOrFileName), "@SIGN.LIS");
  EXPECT_EQ(config.Get(kTagLineOrFileName), "@TAGS.LIS");
  EXPECT_FALSE(config.Get(kTurnOnAnsiMail));
  EXPECT_EQ(config.Get(kPrinterPort), "@PRINT.LIS");
  EXPECT_EQ(config.Get(kFaxFilePickList), "FAXFILES.LIS");
  EXPECT_EQ(config.Get(kMailProcessProgram), "@MAILPROC.LIS");
  EXPECT_EQ(config.Get(kScreenSaverArtCode), 1);
  // Compared as a raw byte, so it must be exactly 1; the 0xEE of the fill is not zero either and
  // could pass for a yes.
  EXPECT_EQ(config.image()[kAddDrivesDirsToLoader.offset], 1);
  EXPECT_EQ(config.Get(kFaxCoverFilePickList), "faxcover.lis");
  // PO3.02
  EXPECT_EQ(config.image()[kUseEscapeToQuitPondra.offset], 1);
  EXPECT_EQ(config.image()[kUseInternalZipper.offset], 1);
  EXPECT_EQ(config.Get(kAltPPickListEditor), "");
  EXPECT_EQ(config.Get(kBottomRowDuringVga4350Mode), 40);
  EXPECT_EQ(config.Get(kShellPrompt), "$p$g$_[Pondra Shell]>");
  EXPECT_FALSE(config.Get(kSkipConferenceAlreadyRead));
  EXPECT_EQ(config.Get(kAreaEntryMarkB), 0);
  // 0xFF00 is 65280, too large for a signed 16-bit field, so the expected value is cast and
  // becomes -256.
  EXPECT_EQ(config.Get(kMouseScreenMask), static_cast<std::int16_t>(0xFF00));
  EXPECT_EQ(config.Get(kMouseCursorMask), 0x0F04);
  // Colour entries are read by their offset in the image, which pins the position in the record as
  // well as the value.
  EXPECT_EQ(colours.image()[122], 0x31);
  // PO4.00
  EXPECT_EQ(config.Get(kExternalEditorTabsExpansion), 5);
  EXPECT_EQ(colours.image()[68], 0x70);
  EXPECT_EQ(config.Get(kSearchRulesList), "SEARCH.LIS");
  EXPECT_EQ(config.Get(kPondraSystemPath), "/opt/poread/");
  EXPECT_EQ(config.Get(kFileNameOfStolenTags), "STOLEN.LIS");
  EXPECT_FALSE(config.Get(kStripReplyToken));
  EXPECT_EQ(config.Get(kSubjectStripText), "");
  EXPECT_EQ(config.Get(kReplyHeader), "@REPLYHDR");
  EXPECT_EQ(config.Get(kTabExpansionValue), 5);
  EXPECT_EQ(config.Get(kTearLineDashes), 0);
  EXPECT_EQ(config.Get(kTearLineBlockMarker), 0);
  EXPECT_EQ(config.Get(kConvertNationalChars), 1);
  EXPECT_EQ(config.Get(kFixedFromAddress), "");
  EXPECT_EQ(config.Get(kFixedFromAddress2), "");
  EXPECT_EQ(config.Get(kReplyEditorMode), 0);
  EXPECT_EQ(config.Get(kNoMsgIdKludges), 0);
  // PO4.01
  EXPECT_EQ(config.image()[kCheckForVocalEyesSpeechSystem.offset], 1);
  EXPECT_EQ(config.Get(kSearchSpecification),
            "*.O?? *.Q?? *.MO? *.TU? *.WE? *.TH? *.FR? *.SA? *.SU? *.0?");
  EXPECT_EQ(colours.image()[146], 0x4F);
  EXPECT_EQ(colours.image()[147], 0x2F);
  EXPECT_FALSE(config.Get(kSupportQwkKludgeLines));
  EXPECT_EQ(config.Get(kType4KludgeLines), 0);
  EXPECT_FALSE(config.Get(kTurnOffTickerTape));

  // Fields and colours no step names are left alone.
  EXPECT_EQ(config.image()[kInboundMailDirectory.offset], 0xEE);
  // The neighbouring mark B was set to 0 by the PO3.02 step, so this also shows that the step did
  // not touch mark A.
  EXPECT_EQ(config.Get(kAreaEntryMarkA), 0xEE);
  EXPECT_EQ(config.Get(kReserved1353)[0], 0xEE);
  EXPECT_EQ(colours.image()[59], 0xEE);
  EXPECT_EQ(colours.image()[116], 0xEE);
}

// The values the steps write must equal the defaults of a new colour record. A changed default
// therefore needs the same change in the upgrade step, or this test fails.
TEST(ConfigUpgrade, ColourEntriesMatchTheNewScheme) {
  const ColourRecord fresh;
  EXPECT_EQ(fresh.Get(kColourSetByPO302), 0x31);
  EXPECT_EQ(fresh.Get(kColourSetByPO400), 0x70);
  EXPECT_EQ(fresh.Get(kColoursSetByPO401[0]), 0x4F);
  EXPECT_EQ(fresh.Get(kColoursSetByPO401[1]), 0x2F);
}

TEST(ConfigUpgrade, OverlongProgramPathIsNotStoredCut) {
  ConfigRecord config;
  config.Set(kConfigVersion, "PO3.02");
  config.Set(kPondraSystemPath, "/old/");
  ColourRecord colours;
  // The path is 102 characters long. The field must end up empty, holding neither the old "/old/"
  // nor the first part of the new path.
  const UpgradeRun run = Upgrade(config, colours, "/" + std::string(100, 'p') + "/");
  EXPECT_EQ(config.Get(kPondraSystemPath), "");
  // From "PO3.02" an upgrade normally reports three lines. Here a fourth comes between the PO4.00
  // and PO4.01 lines, and the later step still runs.
  ASSERT_EQ(run.lines.size(), 4u);
  EXPECT_EQ(run.lines[0], kLine400);
  EXPECT_EQ(run.lines[2], kLine401);
}

// Zero stands for an entry that was not set and becomes 0x70, while a chosen colour such as 0x1E
// must survive the rule.
TEST(ConfigUpgrade, StartupRuleRestoresOnlyAZeroEntry) {
  ColourRecord colours;
  colours.Set(kColourSetByPO400, 0);
  ApplyStartupColourRule(colours);
  EXPECT_EQ(colours.Get(kColourSetByPO400), 0x70);
  colours.Set(kColourSetByPO400, 0x1E);
  ApplyStartupColourRule(colours);
  EXPECT_EQ(colours.Get(kColourSetByPO400), 0x1E);
}

}  // namespace
}  // namespace poread::config
