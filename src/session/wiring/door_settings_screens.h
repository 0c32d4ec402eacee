#pragma once
// The door settings screens bound to the session (desktop commands 21 to 25): the options
// screen, the door's archiver and protocol lists, the conferences selected at the door and
// the door keyword file, each working in the work directory of the open packet.

#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// Whether the open packet's door takes changed settings back.
bool DoorSettingsOffered(const Session& s);

void EditDoorOptions(Session& s, platform::Kit& kit);
void ChooseDoorArchiver(Session& s, platform::Kit& kit);
void ChooseDoorProtocol(Session& s, platform::Kit& kit);
void SelectDoorConferences(Session& s, platform::Kit& kit);
void EditDoorKeywords(Session& s, platform::Kit& kit);

}  // namespace poread::session
