#pragma once
// The outbound layer bound to the session: the context its writers and lists work in,
// and its two steps of a QWK packet's life (intake/lifecycle/packet_lifecycle.h) - an
// earlier session's reply file split back into stored replies while the packet opens,
// and the stored replies converted into the QWK reply file before the packet is packed.

#include <optional>
#include <string>
#include <string_view>

#include "intake/lifecycle/packet_lifecycle.h"
#include "outbound/support/outbound_context.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "session/services/problem_report.h"

namespace poread::session {

/// The nodelist ("Pondra Nodelist Path", else the program directory) searched for `name`
/// while a window says so, and the address the user picks; the lookup gives its own
/// notices. Nothing when no address was chosen.
std::optional<std::string> LookUpNode(Session& s, platform::Kit& kit, std::string_view name);

/// The outbound context of the session: pick lists with the session's pick colours and
/// program files, the settings, texts and open packet, the work directory, the dialog
/// colours and the run's stolen tagline; problems go through `reports`, netmail carbon
/// copies are looked up in the nodelist ("Pondra Nodelist Path", else the program
/// directory), the "Tag line Manager" runs through the command runner. `s`, `kit` and
/// `reports` must outlive it.
outbound::OutboundContext OutboundContextOf(Session& s, platform::Kit& kit, ReportView& reports);

/// The lifecycle's build_qwk_reply hook: the QWK reply file built in the work directory
/// from the stored replies (outbound/qwk/qwk_reply_file.h; it is named after the packet
/// ID, as `msg_file` is).
intake::QwkReplyResult BuildQwkReplyFile(const Session& s, const std::string& msg_file);

/// The lifecycle's split_qwk_reply hook: the reply file of an earlier session split back
/// into stored replies. Returns 0, -1 (unreadable), -2 (damaged: problem 33 says what was
/// recovered) or the error of a stored reply that could not be written (problem 44; the
/// reply file stays). The lifecycle shows "Error -1", "Error -2" or "UnErr" for them.
int SplitBackEarlierReplies(Session& s, platform::Kit& kit, const std::string& msg_file);

/// Both hooks set in `hooks`.
void AddReplyFileHooks(intake::LifecycleHooks& hooks, Session& s, platform::Kit& kit);

}  // namespace poread::session
