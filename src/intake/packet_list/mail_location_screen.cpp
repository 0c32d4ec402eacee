/*
 * Edits the mail directories, the search specification and three switches, then puts them to use
 * in the running session. The values are copied out of the configuration, edited in an entry
 * screen and, after an accept, stored back. The session's directories are then worked out from the
 * same copies, so the configuration keeps the text as typed while the session holds expanded
 * paths. A cancel leaves both untouched.
 */
#include "intake/packet_list/mail_location_screen.h"

#include "platform/kit/entry_screen.h"
#include "platform/os/dos_files.h"
#include "session/services/text_ids.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;

constexpr int kTyped = 65;
constexpr int kShown = 45;
constexpr int kSpecTyped = 100;
constexpr int kFieldCol = 29;

// An empty setting returns early, because expanding it and adding a slash would turn "not set"
// into a path.
std::string RunDirectory(const std::string& setting, const std::string& startup_path) {
  if (setting.empty()) return {};
  return pf::WithTrailingSlash(pf::FullExpand(setting, startup_path));
}

}  // namespace

bool RunMailLocationScreen(IntakeSession& s, pf::Kit& kit) {
  config::ConfigRecord& cfg = s.config;
  // Local copies, since the fields change their variables while the screen runs and a cancel must
  // not reach the configuration.
  std::string inbound = cfg.Get(config::kInboundMailDirectory);
  std::string outbound = cfg.Get(config::kOutboundMailDirectory);
  std::string work = cfg.Get(config::kTemporaryWorkDirectory);
  std::string spec = cfg.Get(config::kSearchSpecification);
  bool backup = cfg.Get(config::kBackupLastReplyFile);
  bool rep_only = cfg.Get(config::kUseRepExtensionOnly);
  bool add_dirs = cfg.Get(config::kAddDrivesDirsToLoader);

  // Window: column 2, row 7, 74 wide; seven rows of fields, a gap, the buttons.
  pf::EntryScreen es(kit, pf::ScreenRect{7, 2, 0, 2 + 74 - 1},
                     "[ Mail Location and Specification ]",
                     s.colours.Get(config::kEntryScreenColours));
  es.SetSubtitle(s.Text(session::text::kConfigScreenSubtitle));
  es.AddString({1, 2, kFieldCol}, "Inbound Mail Directory   :", inbound, kTyped, kShown)
      .Help(kMailLocationHelpBase + 1)
      .Trim();
  es.AddString({2, 2, kFieldCol}, "Outbound Mail Directory  :", outbound, kTyped, kShown)
      .Help(kMailLocationHelpBase + 2)
      .Trim();
  // Locked while a packet is open, in step with the test after the accept that leaves the
  // session's work directory alone in that case.
  es.AddString({3, 2, kFieldCol}, "Temporary Work Directory :", work, kTyped, kShown)
      .Help(kMailLocationHelpBase + 3)
      .Trim()
      .Protect(s.packet_open);
  es.AddString({4, 2, kFieldCol}, "Search Specification     : ", spec, kSpecTyped, kShown)
      .Help(kMailLocationHelpBase + 4)
      .Trim();
  es.AddYesNo({5, 2, kFieldCol}, "Backup Last Reply File   : ", backup)
      .Help(kMailLocationHelpBase + 5);
  es.AddYesNo({6, 2, kFieldCol}, "Use REP Extension Only   : ", rep_only)
      .Help(kMailLocationHelpBase + 6);
  es.AddYesNo({7, 2, kFieldCol}, "Add Drives/Dirs to Loader: ", add_dirs)
      .Help(kMailLocationHelpBase + 7);
  es.AddOkCancel(9);
  // Everything below changes shared state, so any result other than an accept has to leave here.
  if (es.Run() != pf::kEntryAccept) return false;

  // The typed limits equal or stay below the record's capacities, so every value fits.
  cfg.Set(config::kInboundMailDirectory, inbound);
  cfg.Set(config::kOutboundMailDirectory, outbound);
  cfg.Set(config::kTemporaryWorkDirectory, work);
  cfg.Set(config::kSearchSpecification, spec);
  cfg.Set(config::kBackupLastReplyFile, backup);
  cfg.Set(config::kUseRepExtensionOnly, rep_only);
  cfg.Set(config::kAddDrivesDirsToLoader, add_dirs);

  s.inbound_dir = RunDirectory(inbound, s.startup_path);
  s.outbound_dir = RunDirectory(outbound, s.startup_path);
  // Moving the work directory under an open packet would part the session from the files it is
  // using, so it is recomputed only when none is open.
  if (!s.packet_open) {
    // Unlike the mail directories, this one may not stay empty: without a setting the start
    // directory is the base. A base of "/mail" gives "/mail/WORK/".
    const std::string base = work.empty() ? s.startup_path : work;
    s.work_dir = pf::WithTrailingSlash(pf::FullExpand(base, s.startup_path)) + "WORK/";
  }
  return true;
}

}  // namespace poread::intake
