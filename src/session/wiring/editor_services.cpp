/*
 * Gathers parts of the session into an editor environment; kit, configuration, colours and reports
 * go in as addresses, so it works on the session's own objects.
 */
#include "session/wiring/editor_services.h"

#include "config/runner/command_runner.h"
#include "session/wiring/session_contexts.h"

namespace poread::session {

config::EditorEnvironment EditorEnvironmentOf(Session& s, platform::Kit& kit, ReportView& reports) {
  config::EditorEnvironment env;
  env.kit = &kit;
  env.config = &s.config;
  env.colours = &s.colours;
  env.texts = config::EditorTexts::From(s.language);
  env.reports = &reports;
  env.report_settings = ReportSettingsOf(s);
  env.run_command = config::CommandRunnerFor(RunContextOf(s, kit));
  // Topics are cut to 16 bits: 300 stays 300, but 65537 would become 1.
  env.show_help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  return env;
}

}  // namespace poread::session
