/*
 * Builds the contexts that the lower layers take in place of the session. The small ones feed the
 * larger: the file and report settings go into the run context, and all three reach the intake
 * environment as callbacks. Values are taken when a context is built, whereas callbacks and
 * pointers lead back to the live session. A context made early therefore shows later changes only
 * through the latter.
 */
#include "session/wiring/session_contexts.h"

#include <string>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "session/wiring/outbound_services.h"
#include "session/wiring/packet_screens.h"
#include "session/wiring/settings_screens.h"

namespace poread::session {

// The system path comes from the configuration, the other paths from the session's own fields, so
// a changed setting counts from the next context on.
ProgramFileContext FileContextOf(const Session& s) {
  ProgramFileContext ctx;
  ctx.startup_path = s.startup_path;
  ctx.program_path = s.program_path;
  ctx.user_dir = s.user_dir;
  ctx.search_path = s.search_path;
  ctx.system_path = s.config.Get(config::kPondraSystemPath);
  ctx.work_dir = s.work_dir;
  return ctx;
}

ReportSettings ReportSettingsOf(const Session& s) {
  ReportSettings settings;
  settings.poert_file = s.poert_file;
  // The start directory serves as the current directory here, wherever the process may have moved
  // since.
  settings.current_dir = s.startup_path;
  settings.speech = s.speech;
  return settings;
}

config::RunContext RunContextOf(Session& s, platform::Kit& kit) {
  config::RunContext ctx;
  // Kit, configuration, colours and log are pointers into live objects; the paths and switches
  // below are taken as they stand now, so build a context for each run instead of keeping one.
  ctx.kit = &kit;
  ctx.config = &s.config;
  ctx.colours = &s.colours;
  ctx.files = FileContextOf(s);
  ctx.reports = ReportSettingsOf(s);
  ctx.log = &s.log;
  ctx.startup_path = s.startup_path;
  ctx.debug = s.debug;
  ctx.archiver_pause = s.archiver_pause;
  return ctx;
}

config::KeyReaderSetup KeyReaderSetupOf(Session& s, platform::Kit& kit) {
  config::KeyReaderSetup setup;
  // Hot keys and screen-saver settings are worked out once here, so after a change in the
  // configuration the setup has to be built again.
  setup.table = config::HotKeyTable::From(s.config);
  setup.saver = config::ScreenSaverSettings::From(s.config, s.startup_path);
  setup.ticker_delay = s.ticker_delay;
  // A callback, because the key reader stays in use while paths and switches change; each run gets
  // a fresh context.
  setup.run_context = [&s, &kit] { return RunContextOf(s, kit); };
  setup.text = [&s](int number) { return std::string(s.Text(number)); };
  setup.dialog_colours = config::DialogColours(s.colours);
  return setup;
}

intake::IntakeSession IntakeSessionOf(Session& s) {
  // Designated initialisers must follow the order in which IntakeSession declares its members, so
  // a new member has to be added at the matching place.
  return intake::IntakeSession{
      .config = s.config,
      .colours = s.colours,
      .language = s.language,
      .log = s.log,
      .archivers = s.archivers,
      .ticker = s.keys.Ticker(),
      .startup_path = s.startup_path,
      .program_path = s.program_path,
      .user_dir = s.user_dir,
      .inbound_dir = s.inbound_dir,
      .outbound_dir = s.outbound_dir,
      .work_dir = s.work_dir,
      .cfg_file = s.cfg_file,
      .def_cfg_file = s.def_cfg_file,
      .menu_file = s.menu_file,
      .def_menu_file = s.def_menu_file,
      .packet_dir = s.packet_dir,
      .packet_file = s.packet_file,
      .reply_dir = s.reply_dir,
      .reply_file = s.reply_file,
      .hold_file = s.hold_file,
      .bif_file = s.bif_file,
      .packet = s.packet,
      .packet_open = s.packet_open,
      .message_base_missing = s.message_base_missing,
      .archiver_choice = s.archiver_choice,
      .reply_deflate = s.reply_deflate,
      .archive_dos_error = s.archive_dos_error,
      .archive_exit_code = s.archive_exit_code,
      .quit = s.quit,
      .patterns_overridden = s.patterns_overridden,
      .direct_open = s.direct_open,
      .keep_work = s.keep_work,
      .archiver_pause = s.archiver_pause,
      .speech = s.speech,
      .long_qwk_limits = s.long_qwk_limits,
      .scan_qwk = s.scan_qwk,
      .bbs_file_first = s.bbs_file_first,
  };
}

intake::IntakeEnv IntakeEnvOf(Session& s, platform::Kit& kit, ReportView& reports) {
  return intake::IntakeEnv{
      .session = IntakeSessionOf(s),
      .kit = kit,
      .reports = reports,
      .report_settings = [&s] { return ReportSettingsOf(s); },
      .file_context = [&s] { return FileContextOf(s); },
      .run_context = [&s, &kit] { return RunContextOf(s, kit); },
      .mail_locations =
          [&s, &kit] { return RunSettingsScreen(s, kit, config::ConfigScreenId::kMailLocation); },
      .help = [&s, &kit](std::uint16_t topic) { s.help.Show(kit, topic); },
  };
}

intake::LifecycleHooks LifecycleHooksOf(Session& s, platform::Kit& kit) {
  intake::LifecycleHooks hooks;
  // ReadBefore is read inside the hook, so it is that of the packet just opened, not the value
  // from when the hooks were built.
  hooks.after_open = [&s, &kit] { ShowNewsScreens(s, kit, s.packet.description.ReadBefore); };
  AddReplyFileHooks(hooks, s, kit);
  return hooks;
}

}  // namespace poread::session
