#pragma once
// The packet's own screens as the desktop and the packet opening reach them: the welcome
// and news screens (desktop command 12, and after a packet opens), the bulletin list
// (command 13, Alt-F9), the new-files list (command 14, Alt-F10) and the two desktop
// markers. The work is done by output/bulletins.h and output/text_viewer.h; this module
// hands them the session's settings, colours, texts and ANSI state.

#include "output/viewer/text_viewer.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// The viewer's context for this session: colours, texts, the run's ANSI state, the
/// standard bell ("Standard Bell On        :"), and the status-line hold
/// (Session::status_line_held).
output::ViewerContext ViewerContextOf(Session& session, platform::Kit& kit);

/// The welcome and news screens of the open packet (its auto bulletins). At the packet
/// opening (`at_opening`) nothing is shown when "Skip Auto Bulletins      :" is on;
/// desktop command 12 shows them regardless. Returns the number of files shown.
int ShowNewsScreens(Session& session, platform::Kit& kit, bool at_opening);

/// Desktop command 13: the bulletin list of the work directory.
void ShowBulletinList(Session& session, platform::Kit& kit);

/// Desktop command 14: the new-files list of the work directory.
void ShowNewFilesList(Session& session, platform::Kit& kit);

/// Draws the "NEW FILES LIST" and "NEW BULLETINS" markers onto the desktop when a packet
/// is open and its work directory holds a new-files list or a bulletin list.
void DrawPacketMarkers(const Session& session, platform::Kit& kit);

}  // namespace poread::session
