#pragma once
// The "[ Mail Location and Specification ]" configuration screen: where packets and
// replies are kept, the work directory, the packet search specification and the three
// switches of the packet list.
//
// The screen edits copies of the settings and writes them into the configuration record
// in memory only when accepted (saving the file is the desktop's save command). After an
// accept the inbound and outbound directories in use take the new values (expanded
// against the start directory, with a trailing "/"; empty stays empty) and, while no
// packet is open, the work directory is recomputed: the "Temporary Work Directory :"
// setting expanded (the start directory when empty) + "WORK/". The work directory field
// cannot be changed while a packet is open.

#include "intake/archives/intake_env.h"
#include "platform/kit/kit.h"

namespace poread::intake {

/// Help index base of the screen's fields (field n has base + n).
inline constexpr std::uint16_t kMailLocationHelpBase = 950;

/// Runs the screen; true when the user accepted it.
bool RunMailLocationScreen(IntakeSession& session, platform::Kit& kit);

}  // namespace poread::intake
