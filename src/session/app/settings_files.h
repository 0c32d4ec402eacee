#pragma once
// Writing the settings files: the configuration record and the colour record, each to
// the file the session read it from, unless that file lies in the program's own
// directory, which is never written: then to a file of the same name in the user's
// directory (WritablePlace), which becomes the session's file from then on, so the next
// start finds it first.

#include <cstdint>
#include <string>

#include "session/app/session_state.h"

namespace poread::session {

/// The outcome of a save: 0 or the record writer's error, and the file written (or not).
struct SettingsSave {
  std::int16_t result = 0;
  std::string file;
};

/// Writes the configuration record (Session::cfg_file; def_cfg_file follows it when the
/// two named the same file).
SettingsSave SaveConfigurationFile(Session& session);
/// Writes the colour record (Session::color_file).
SettingsSave SaveColourFile(Session& session);

}  // namespace poread::session
