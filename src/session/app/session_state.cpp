/*
 * Gathers the session's directories into one context for file searches, reading the system path
 * from the configuration at each call.
 */
#include "session/app/session_state.h"

namespace poread::session {

ProgramFileContext Session::FileContext() const {
  ProgramFileContext ctx;
  ctx.startup_path = startup_path;
  ctx.program_path = program_path;
  ctx.search_path = search_path;
  ctx.system_path = config.Get(config::kPondraSystemPath);
  ctx.work_dir = work_dir;
  return ctx;
}

}  // namespace poread::session
