#pragma once
// The message editors, set up from the session: configuration, colours, texts, problem
// reports, the command runner for external editors and help on F1.

#include "config/editors/message_editor.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "session/services/problem_report.h"

namespace poread::session {

/// An editor environment for `session`. `reports` shows problems 23 and 26; it and the
/// session must outlive the environment.
config::EditorEnvironment EditorEnvironmentOf(Session& session, platform::Kit& kit,
                                              ReportView& reports);

}  // namespace poread::session
