/*
 * Runs a configuration screen over the session's record and, once it is accepted, carries the new
 * values into the parts of the running session that keep copies of them. RunSettingsScreen builds
 * the context, runs the screen and then looks its id up in a table of follow functions; a screen
 * without a row needs no follow-up. The follow functions read the record afresh, so they have to
 * run after the screen has been accepted. Opening the activity log is shared between the log
 * path's follow function and outside callers.
 */
#include "session/wiring/settings_screens.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "config/hot_keys/key_reader.h"
#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "platform/kit/window.h"
#include "session/app/desktop.h"
#include "session/app/startup_steps.h"
#include "session/services/text_ids.h"
#include "session/wiring/speech_wiring.h"

namespace poread::session {
namespace {

using config::ConfigScreenId;
using platform::Kit;

// The directories in use: the new settings, expanded; the work directory only while no
// packet is open (its files are in the old one).
void FollowMailLocations(Session& s, Kit&) {
  s.inbound_dir = RunDirectoryFor(s.config.Get(config::kInboundMailDirectory), s.startup_path);
  s.outbound_dir = RunDirectoryFor(s.config.Get(config::kOutboundMailDirectory), s.startup_path);
  if (!s.packet_open) {
    s.work_dir = WorkDirectoryFor(s.config.Get(config::kTemporaryWorkDirectory), s.startup_path);
  }
}

void FollowHotKeys(Session& s, Kit&) {
  // The new table replaces the current one whole, so pick_list_file is copied across first;
  // otherwise the value now in use would be lost.
  config::HotKeyTable table = config::HotKeyTable::From(s.config);
  table.pick_list_file = s.keys.Table().pick_list_file;
  s.keys.SetTable(std::move(table));
}

void FollowScreenSaver(Session& s, Kit& kit) {
  // The settings go in before the restart, so that the restart already works with the new ones.
  s.keys.Saver().SetSettings(config::ScreenSaverSettings::From(s.config, s.startup_path));
  s.keys.Saver().Restart(kit.Ticks());
}

void FollowReader(Session& s, Kit&) {
  // Of the speech switches just scroll_top is copied. Copying the full set here would undo what
  // the speech file overrode at start-up.
  s.reader.ansi = s.config.Get(config::kTurnOnAnsiMail);
  s.speech_switches.scroll_top = s.config.Get(config::kReaderScrollBarAtTop);
}

void FollowMouse(Session& s, Kit& kit) {
  const bool use_mouse = s.config.Get(config::kUseMouseIfAvailable);
  kit.EnableMouse(use_mouse);
  if (use_mouse) kit.ShowMouse();
  // The masks are set whether or not the mouse is in use.
  kit.SetSoftCursor(static_cast<std::uint16_t>(s.config.Get(config::kMouseScreenMask)),
                    static_cast<std::uint16_t>(s.config.Get(config::kMouseCursorMask)));
}

void FollowSpeech(Session& s, Kit& kit) {
  ApplySpeechSettings(s, kit);
  // The reader holds its own copies of these two flags beside those in speech_switches, so both
  // places must be refreshed together.
  s.reader.talking_quoter = s.config.Get(config::kUseReaderTalkingQuoter);
  s.reader.grammar_mode = s.config.Get(config::kUseReaderGrammerMode);
}

// A changed log path takes effect at once: the old log ends its session, the new one
// starts one.
void FollowLogPath(Session& s, Kit& kit) {
  const std::string file =
      LogFileFor(s.config.Get(config::kPoreadLogPath), s.user_dir, s.startup_path);
  // Nothing to do when the name is unchanged and the log's state fits it: running with a name, off
  // without one. The same name with the log off, as after a failed opening, goes on and tries
  // again.
  if (file == s.log_file && s.log.active() == !file.empty()) return;
  s.log.Stop();
  // OpenSessionLog takes the name from the session, so it must be stored first, and the old log
  // must be stopped before that.
  s.log_file = file;
  OpenSessionLog(s, kit);
}

// Pairs a screen with the step that brings the session up to date. A screen whose values are
// copied elsewhere needs a row in the table below, and one row per screen, because the lookup
// stops at the first match.
struct AfterAccept {
  ConfigScreenId screen;
  void (*follow)(Session& s, Kit& kit);
};

constexpr AfterAccept kAfterAccept[] = {
    {ConfigScreenId::kMailLocation, FollowMailLocations},
    {ConfigScreenId::kHotKeys, FollowHotKeys},
    {ConfigScreenId::kScreenSaver, FollowScreenSaver},
    {ConfigScreenId::kReaderViewer, FollowReader},
    {ConfigScreenId::kMouse, FollowMouse},
    {ConfigScreenId::kSpeech, FollowSpeech},
    {ConfigScreenId::kFilePaths, FollowLogPath},
};

// Shows a few lines in a window and waits for Enter.
void ShowLinesAndWaitForEnter(Kit& kit, const std::vector<std::string>& lines) {
  // Two rows are added for the frame, and the window is centred with rows counted from 1. On 25
  // rows, three lines give a height of 5, top 11 and bottom 15.
  const int rows = static_cast<int>(lines.size()) + 2;
  const int top = (kit.screen().Rows() - rows) / 2 + 1;
  platform::ScopedWindow w(kit.windows(), platform::ScreenRect{top, 4, top + rows - 1, 77},
                           platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
                           platform::WindowColors{0x4F, 0x4F, 0x4E});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    w->Write(platform::WindowPos{static_cast<int>(i) + 1, 2}, lines[i]);
  }
  while (kit.WaitKey() != platform::kKeyEnter) {
  }
}

}  // namespace

// The plain fields are a snapshot taken at the call, while the two callbacks hold references, so
// the session and the kit must outlive the context.
config::ConfigScreenContext ConfigScreenContextOf(Session& s, Kit& kit) {
  config::ConfigScreenContext ctx{kit, s.config};
  ctx.colours = s.colours.Get(config::kEntryScreenColours);
  ctx.dialog_colours = config::DialogColours(s.colours);
  ctx.subtitle = s.Text(text::kConfigScreenSubtitle);
  ctx.startup_path = s.startup_path;
  ctx.packet_open = s.packet_open;
  ctx.archivers_loaded = s.archiver_file_read;
  ctx.help = [&s, &kit](std::uint16_t base, std::uint16_t index) {
    // The base is set before the request because the request itself passes just the index.
    s.help.Bases().current = base;
    s.help.Request(kit, platform::HelpScreenKind::kEntryScreen, index);
  };
  ctx.text = [&s](int number) { return s.Text(number); };
  return ctx;
}

bool RunSettingsScreen(Session& s, Kit& kit, ConfigScreenId id) {
  // A screen that was not accepted returns here, before any follow function can touch the running
  // state.
  if (!config::RunConfigScreen(ConfigScreenContextOf(s, kit), id)) return false;
  const auto row = std::find_if(std::begin(kAfterAccept), std::end(kAfterAccept),
                                [id](const AfterAccept& a) { return a.screen == id; });
  if (row != std::end(kAfterAccept)) row->follow(s, kit);
  return true;
}

void OpenSessionLog(Session& s, Kit& kit) {
  s.log.Open(s.log_file, kProgramBanner, [&kit](const std::vector<std::string>& lines) {
    ShowLinesAndWaitForEnter(kit, lines);
  });
}

}  // namespace poread::session
