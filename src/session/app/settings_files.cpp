/*
 * Saves the configuration and colour records to a place that may be written, and moves the session
 * to that path only when the writer returned 0.
 */
#include "session/app/settings_files.h"

#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "session/services/program_files.h"
#include "session/wiring/session_contexts.h"

namespace poread::session {

SettingsSave SaveConfigurationFile(Session& s) {
  SettingsSave save{0, WritablePlace(FileContextOf(s), s.cfg_file)};
  save.result = config::SaveConfig(s.config, save.file);
  if (save.result == 0 && save.file != s.cfg_file) {
    // Compared before cfg_file changes; a default that names another file keeps its path.
    if (s.def_cfg_file == s.cfg_file) s.def_cfg_file = save.file;
    s.cfg_file = save.file;
  }
  return save;
}

SettingsSave SaveColourFile(Session& s) {
  SettingsSave save{0, WritablePlace(FileContextOf(s), s.color_file)};
  save.result = config::SaveColours(s.colours, save.file);
  if (save.result == 0) s.color_file = save.file;
  return save;
}

}  // namespace poread::session
