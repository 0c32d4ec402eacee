#pragma once
// The desktop's reading commands, bound to the session: read a conference picked from
// the conference list (command 4), personal mail (3), keyword mail with the door's
// keyword list (145), and the two commands that reset every message's marks (41) or
// clear every message's read bit (42).
//
// This is where the message lists meet the rest of the program: the list environment
// takes its settings, colours, texts and work directory from the session, and the
// message reader the lists open is chosen here (MessageReader).

#include <string_view>

#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "store/lists/message_list.h"
#include "store/reader/conference_screens.h"

namespace poread::session {

/// The reader a message list opens (store/message_reader.h, bound to the session by
/// ReaderHookOf): it marks every message it shows read, in the index and in the list.
store::ReadMessageHook MessageReader(Session& s, platform::Kit& kit);

/// The list environment of the open packet. It refers to `s` and `kit`, which must
/// outlive it.
store::ListEnvironment MakeListEnvironment(Session& s, platform::Kit& kit);

/// The conference screens of the open packet; the reading list keeps its place in
/// `s.conference_list_position` for the run.
store::ConferenceScreens MakeConferenceScreens(Session& s, platform::Kit& kit);

/// Command 4: read by conference.
void ReadMailByConference(Session& s, platform::Kit& kit);
/// Command 3: personal mail (direct and keyword mail).
void ReadPersonalMail(Session& s, platform::Kit& kit);
/// The pad command *READ: conference `conference` of the packet, read at once.
void ReadConferenceNumber(Session& s, platform::Kit& kit, std::int32_t conference);
/// The pad command *READ PERSONAL: personal mail of the kinds included.
void ReadPersonalMailOf(Session& s, platform::Kit& kit, bool direct, bool keyword);
/// Command 145: keyword mail.
void ReadKeywordMail(Session& s, platform::Kit& kit);

/// The questions asked before commands 41 and 42 (default No).
inline constexpr std::string_view kClearAllMarksQuestion =
    "Clear the kill and tag marks of every message?";
inline constexpr std::string_view kMarkAllUnreadQuestion =
    "Mark every message of this packet unread?";

/// Commands 41 and 42, once the user said yes: every message's marks set to 0 (41) or
/// every read bit cleared (42), then the conference counters are tallied again. A window
/// says what was done and closes after a second (or at a key). The index is saved as
/// usual, after the next conference read or at packet close. Nothing happens while no
/// packet is open.
void ResetAllMarks(Session& s, platform::Kit& kit);
void ClearAllReadMarks(Session& s, platform::Kit& kit);

}  // namespace poread::session
