#pragma once
// The desktop's mail tools bound to the session: searching the open packet (command 7)
// with what is done to the hits, and removing killed mail (command 9).
//
// The hits of a search are the messages marked stListed; conference -2 ("Keyword Mail")
// gets their count. READ reads them (the words found highlighted), PRINT prints each to
// the device chosen from the printer list, KILL and TAG mark them, FILE appends each with
// its header block to the data's file ("Search.txt" when empty; a name without a
// directory goes to the cabinet directory), DOS writes each to search.txt in the work
// directory and runs the data's command on it.

#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// Command 7: the search screen, the search, then its operation.
void SearchMail(Session& s, platform::Kit& kit);

/// Command 9: the killed messages taken out of the packet; closing stores the rewritten
/// mail back into the packet.
void RemoveKilledMail(Session& s, platform::Kit& kit);

}  // namespace poread::session
