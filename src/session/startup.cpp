/*
 * Returns 0 at once and reads neither of its arguments.
 */
#include "session/startup.h"

namespace poread::session {

int RunProgram(int, char**) { return 0; }

}  // namespace poread::session
