#pragma once
// Writing messages, bound to the session: the reply, new-message and modify flows of the
// outbound layer (outbound/compose/composition.h) with the session's header form
// services (nodelist lookup, help), editors, conference list, viewer, outside programs
// and menus; the reader's R, O, X, E, F and Alt-S keys; and desktop commands 5 and 6.

#include <cstdint>
#include <filesystem>
#include <string>

#include "outbound/compose/composition.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "store/reader/message_reader.h"

namespace poread::session {

/// The reader's R, O and X: a reply of `kind` to the message shown, starting from
/// `start_text` (the quote buffer) when it is not empty.
void ReplyToReaderMessage(Session& s, platform::Kit& kit, char kind,
                          const store::ReaderMessage& message,
                          const std::filesystem::path& start_text);

/// A new message into `conference` (the reader's E, and desktop command 5 after its
/// conference list); `title_name` names the conference in the window title (empty: its
/// long name).
void WriteNewMessageIn(Session& s, platform::Kit& kit, std::int16_t conference,
                       const std::string& title_name = {});

/// A new message into `conference` with fields preset (the pad file's *NEW).
void WriteNewMessageWith(Session& s, platform::Kit& kit, std::int16_t conference,
                         const outbound::NewMessagePreset& preset);

/// Desktop command 5: while a packet is open and the reply limit allows, with enough
/// free disk space, the conference list for writing, then a new message there.
void WriteNewMessageFromDesktop(Session& s, platform::Kit& kit);

/// The change of stored message `file_name` of the work directory (for the stored
/// replies list).
void ModifyStoredReply(Session& s, platform::Kit& kit, const std::string& file_name);

/// The reader's F: a copy of the message shown, forwarded into a conference of the
/// user's choice.
void ForwardReaderMessage(Session& s, platform::Kit& kit, const store::ReaderMessage& message);

/// Desktop command 6: the list of stored and held replies of the open packet.
void ShowStoredReplies(Session& s, platform::Kit& kit);

/// The reader's actions of replying (R, O, X), writing (E), forwarding (F) and stealing
/// taglines (Alt-S).
void AddWritingActions(store::ReaderActions& actions, Session& s, platform::Kit& kit);

}  // namespace poread::session
