#pragma once
// The narrow contexts the layers below the application work with, built from the session
// in this one place: what each reads of the run and the services it calls. Nothing below
// the application includes the session; each layer takes its own context instead.
//
// Contexts that refer to the session (RunContext, IntakeEnv, the key reader's services)
// must not outlive it or the kit.

#include "config/hot_keys/key_reader.h"
#include "config/runner/command_runner.h"
#include "intake/archives/intake_env.h"
#include "intake/lifecycle/packet_lifecycle.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "session/services/problem_report.h"
#include "session/services/program_files.h"

namespace poread::session {

/// The values the program-file lookups read: the start, program and system paths, the
/// search list and the work directory in use.
ProgramFileContext FileContextOf(const Session& session);

/// Where problem reports are read from: the report file, the start directory, speech.
ReportSettings ReportSettingsOf(const Session& session);

/// The context of an external program's run as the session stands now.
config::RunContext RunContextOf(Session& session, platform::Kit& kit);

/// The key reader's setup: the hot-key commands and screen-saver settings of the
/// configuration, the ticker delay (/TS), runs, language texts and dialog colours.
config::KeyReaderSetup KeyReaderSetupOf(Session& session, platform::Kit& kit);

/// The intake's view of the session.
intake::IntakeSession IntakeSessionOf(Session& session);

/// The intake's environment: its view of the session, the kit, `reports` for problems,
/// and the report settings, program-file lookups and runs of this session.
intake::IntakeEnv IntakeEnvOf(Session& session, platform::Kit& kit, ReportView& reports);

/// The application's steps of a packet's life: after a packet opened, its welcome and
/// news screens (a packet read before follows "Skip Auto Bulletins"); nothing is done
/// before a packet closes yet. The two QWK reply file steps are the outbound layer's
/// (outbound_services.h): an earlier session's reply file split back into stored replies
/// at opening, the stored replies turned into the reply file at closing.
intake::LifecycleHooks LifecycleHooksOf(Session& session, platform::Kit& kit);

}  // namespace poread::session
