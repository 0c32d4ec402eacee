#pragma once
// File requests, uploads, pad menus and the user's own menu commands, bound to the
// session (outbound/requests/request_lists.h and pad_commands.h do the work): desktop
// commands 17 (the BBS's services list), 18 (file requests), 19 (file uploads), 20 (the
// user's pad menu) and the menu entries 151 to 255.
//
// The pad commands reach the reader (*READ), the new-message flow with its presets
// (*NEW), the file viewer (*VIEW), the command runner (*DOS), forms (*FORM) and the
// editors (*EDIT). A program that cannot be found is reported.

#include <filesystem>
#include <string>

#include "outbound/requests/pad_commands.h"
#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// Desktop command 18: the request list POFILE.REQ of the work directory.
void EditFileRequestsOfPacket(Session& s, platform::Kit& kit);
/// Desktop command 19: the upload list POFILE.FAT of the work directory.
void EditUploadsOfPacket(Session& s, platform::Kit& kit);

/// Desktop command 17: the pad menu of the BBS's "services.po" in the work directory.
void ShowServicesMenu(Session& s, platform::Kit& kit);
/// Desktop command 20: the pad menu of the user's PAD.TXT beside the packets.
void ShowUserPadMenu(Session& s, platform::Kit& kit);

/// The user's pad file: PAD.TXT (any letter case) in the packet's directory (the inbound
/// directory while no packet is chosen).
std::filesystem::path UserPadFile(const Session& s);

/// A menu entry's command (codes 151 to 255) run as a pad command. `from_packet`: the
/// menu library came with the packet, so its commands are the BBS's, not the user's.
void RunUserMenuCommand(Session& s, platform::Kit& kit, const std::string& command,
                        bool from_packet);

/// The pad commands bound to the session; `from_packet` as above.
outbound::PadActions PadActionsOf(Session& s, platform::Kit& kit, bool from_packet);

/// The pad command *FORM: `form` filled in as a new message, with the work directory as
/// storage directory and no current conference.
void FillPadForm(Session& s, platform::Kit& kit, const std::filesystem::path& form);

/// What a run of a pad or menu command says when its program could not be found.
std::string ProgramNotFoundText(const std::string& command);

}  // namespace poread::session
