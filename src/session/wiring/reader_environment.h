#pragma once
// The message reader and the subject and participant lists, bound to the session: the
// reader's settings, colours, texts, menus, problem reports and help come from the
// session; ANSI lines and "@" colour codes are drawn with the run's ANSI state; the
// editor, outside programs and the full-screen ANSI view are the program's own; replying,
// writing and stealing taglines go to the writing flows (reply_flows.h); forwarding,
// printing, filing and forms to their own wiring. Every action of the reader is connected.

#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "session/services/problem_report.h"
#include "store/lists/message_list.h"
#include "store/reader/message_reader.h"
#include "store/reader/subject_lists.h"

namespace poread::session {

/// The reader environment of the open packet. It refers to `s` and `kit`, which must
/// outlive it.
store::ReaderEnvironment ReaderEnvironmentOf(Session& s, platform::Kit& kit);

/// The reader as the message lists open it.
store::ReadMessageHook ReaderHookOf(Session& s, platform::Kit& kit);

/// The subject and participant lists of the message list screen, remembering their
/// places in the session for the run.
store::ListPickHook SubjectListHookOf(Session& s, platform::Kit& kit);
store::ListPickHook ParticipantListHookOf(Session& s, platform::Kit& kit);

/// Alt-A of the reader: the lines through the ANSI interpreter in a full-screen window
/// until a key is pressed.
void ShowAnsiLines(Session& s, platform::Kit& kit, const std::vector<std::string>& lines);

}  // namespace poread::session
