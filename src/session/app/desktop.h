#pragma once
// The desktop: everything from the moment the screen is ours until it is handed back.
//
// RunDesktopSession finishes start-up on the screen (mouse, line mode, colours, log,
// archiver definitions, the title line, the first-time setup), runs the desktop menu loop
// that hands every command to the part of the program that owns it, and does the
// shutdown steps that need the screen. It returns the process exit status.

#include <cstdint>
#include <string_view>

#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// The desktop's title line.
inline constexpr std::string_view kDesktopTitle = "Caldin Pondra Off-Line Mail Reader V4.01P";
/// The program banner (log start line, about window).
inline constexpr std::string_view kProgramBanner = "Caldin Pondra V4.01P";

int RunDesktopSession(Session& session, platform::Kit& kit);

/// Draws the desktop background: the title line on row 1, the backdrop below it and the
/// status line on the last row.
void DrawDesktop(const Session& session, platform::Kit& kit);

/// Draws the status line (clock and free memory) unless the configuration hides it.
void DrawStatusLine(const Session& session, platform::Kit& kit);

/// Copies the colour record's window switches and colour sets into the kit.
void ApplyColours(const Session& session, platform::Kit& kit);

}  // namespace poread::session
