#pragma once
// The configuration screens as the desktop and the packet list run them: each screen gets
// the session's record, colours, texts and help, and an accepted screen brings the running
// state in line with its new values at once (the directories in use, the hot keys, the
// screen saver, the reader's ANSI switch, the mouse, the speech switches, the activity
// log). Settings read where they are used (the bell, the editors' rows) need nothing more.

#include "config/screens/config_screens.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// The context of a configuration screen in this session.
config::ConfigScreenContext ConfigScreenContextOf(Session& session, platform::Kit& kit);

/// Runs configuration screen `id`; when it is accepted, the running state follows. Returns
/// whether it was accepted.
bool RunSettingsScreen(Session& session, platform::Kit& kit, config::ConfigScreenId id);

/// Opens the activity log named by Session::log_file with the program banner (nothing when
/// it is empty). When the file cannot be opened the log stays off and a window says so
/// until Enter is pressed.
void OpenSessionLog(Session& session, platform::Kit& kit);

}  // namespace poread::session
