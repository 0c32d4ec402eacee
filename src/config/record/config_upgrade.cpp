/*
 * Brings an older configuration record and its colour record up to the present layout.
 * UpgradeConfig reads the loaded version tag once and lets it choose which step functions run,
 * from oldest to newest; each step overwrites a fixed set of fields, whatever they held. The new
 * tag is stored only after the last step. ApplyStartupColourRule works apart from the tag and
 * looks at a single colour entry.
 */
#include "config/record/config_upgrade.h"

#include <string>

namespace poread::config {
namespace {

void UpgradeTo301(ConfigRecord& config) {
  config.Set(kSignatureOrFileName, "@SIGN.LIS");
  config.Set(kTagLineOrFileName, "@TAGS.LIS");
  config.Set(kTurnOnAnsiMail, false);
  config.Set(kPrinterPort, "@PRINT.LIS");
  config.Set(kFaxFilePickList, "FAXFILES.LIS");
  config.Set(kMailProcessProgram, "@MAILPROC.LIS");
  config.Set(kScreenSaverArtCode, 1);
  config.Set(kAddDrivesDirsToLoader, true);
  config.Set(kFaxCoverFilePickList, "faxcover.lis");
}

void UpgradeTo302(ConfigRecord& config, ColourRecord& colours) {
  config.Set(kUseEscapeToQuitPondra, true);
  config.Set(kUseInternalZipper, true);
  config.Set(kAltPPickListEditor, "");
  config.Set(kBottomRowDuringVga4350Mode, 40);
  config.Set(kShellPrompt, "$p$g$_[Pondra Shell]>");
  config.Set(kSkipConferenceAlreadyRead, false);
  config.Set(kAreaEntryMarkB, 0);
  // 0xFF00 is 65280, too large for a signed 16-bit value, so the cast keeps the bit pattern as
  // -256. RunCommand casts the field back to unsigned and gets 0xFF00 again; 0x0F04 below is 3844
  // and fits as it is.
  config.Set(kMouseScreenMask, static_cast<std::int16_t>(0xFF00));
  config.Set(kMouseCursorMask, 0x0F04);
  colours.Set(kColourSetByPO302, 0x31);
}

void UpgradeTo400(ConfigRecord& config, ColourRecord& colours, std::string_view program_path,
                  const std::function<void(std::string_view)>& print_line) {
  config.Set(kExternalEditorTabsExpansion, 5);
  colours.Set(kColourSetByPO400, 0x70);
  config.Set(kSearchRulesList, "SEARCH.LIS");
  if (!config.Set(kPondraSystemPath, program_path)) {
    // Never store a cut path: an empty setting only means the search list alone is used.
    config.Set(kPondraSystemPath, "");
    print_line("Program directory too long for the system path setting; left empty.");
  }
  config.Set(kFileNameOfStolenTags, "STOLEN.LIS");
  config.Set(kStripReplyToken, false);
  config.Set(kSubjectStripText, "");
  config.Set(kReplyHeader, "@REPLYHDR");
  config.Set(kTabExpansionValue, 5);
  config.Set(kTearLineDashes, 0);
  config.Set(kTearLineBlockMarker, 0);
  config.Set(kConvertNationalChars, 1);
  config.Set(kFixedFromAddress, "");
  config.Set(kFixedFromAddress2, "");
  // The two reply options that came with this layout beside the tear-line bytes: the
  // editor mode of a new reply and the MSGID/REPLY kludge switch.
  config.Set(kReplyEditorMode, 0);
  config.Set(kNoMsgIdKludges, 0);
}

void UpgradeTo401(ConfigRecord& config, ColourRecord& colours) {
  config.Set(kCheckForVocalEyesSpeechSystem, true);
  config.Set(kSearchSpecification, "*.O?? *.Q?? *.MO? *.TU? *.WE? *.TH? *.FR? *.SA? *.SU? *.0?");
  colours.Set(kColoursSetByPO401[0], 0x4F);
  colours.Set(kColoursSetByPO401[1], 0x2F);
  config.Set(kSupportQwkKludgeLines, false);
  config.Set(kType4KludgeLines, 0);
  config.Set(kTurnOffTickerTape, false);
}

}  // namespace

UpgradeOutcome UpgradeConfig(ConfigRecord& config, ColourRecord& colours,
                             std::string_view program_path,
                             const std::function<void(std::string_view)>& print_line) {
  UpgradeOutcome outcome;
  const std::string loaded = config.Get(kConfigVersion);
  if (std::string_view(loaded) >= kCurrentConfigVersion) return outcome;

  // A step runs when the loaded tag sorts below the step's own tag.
  auto step_runs = [&](std::string_view tag) {
    // Compares with the tag as it was loaded, so a record tagged "PO3.02" skips the first two
    // steps and takes both "PO4.00" and "PO4.01". An empty tag sorts below all four and takes
    // every step.
    if (std::string_view(loaded) >= tag) return false;
    print_line("Adjusting for " + std::string(tag) + "....");
    outcome.upgraded = true;
    return true;
  };
  if (step_runs("PO3.01")) UpgradeTo301(config);
  if (step_runs("PO3.02")) UpgradeTo302(config, colours);
  if (step_runs("PO4.00")) {
    UpgradeTo400(config, colours, program_path, print_line);
    outcome.setup_pending = true;
  }
  if (step_runs("PO4.01")) UpgradeTo401(config, colours);

  // A plain "PO4.01" sorts below "PO4.01P" and so passes the first test, but no step's tag is
  // above it; the record then keeps its tag and revision.
  if (outcome.upgraded) {
    print_line("Old Configuration...Setting new fields..");
    config.Set(kConfigVersion, kCurrentConfigVersion);
    config.Set(kConfigRevision, "");
  }
  return outcome;
}

void ApplyStartupColourRule(ColourRecord& colours) {
  // Only 0 is replaced; an entry holding another colour is kept.
  if (colours.Get(kColourSetByPO400) == 0) colours.Set(kColourSetByPO400, 0x70);
}

}  // namespace poread::config
