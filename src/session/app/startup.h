#pragma once
// The program's entry: start-up, the desktop loop and shutdown, in that order.

namespace poread::session {

/// Runs the whole program; returns the process exit status (0 after a normal end,
/// non-zero when start-up could not complete).
int RunProgram(int argc, char** argv);

}  // namespace poread::session
