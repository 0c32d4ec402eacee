#pragma once
// Forms, bound to the session: `FillForm` with the session's editors, colours, packet
// directory and work directory, for the reader's Alt-F and the pad file's "*FORM".

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/kit/kit.h"
#include "session/app/session_state.h"
#include "store/reader/message_reader.h"

namespace poread::session {

/// Fills in the form of `form_file`. `conference` is the current conference (-1: none);
/// with `is_reply`, the stored message answers message `reply_to`. `storage_dir` takes the
/// storage files named without a directory (empty: the form file's directory). True when
/// a storage file was written; `result_name` then names the last one. When the form was
/// stored, a notice names what was written.
bool FillForm(Session& s, platform::Kit& kit, const std::filesystem::path& form_file,
              std::int16_t conference, std::uint16_t reply_to, bool is_reply,
              const std::filesystem::path& storage_dir, std::string& result_name);

/// The reader's Alt-F: the exported message as the form, a reply to it, stored in the
/// work directory.
void AddFormAction(store::ReaderActions& actions, Session& s, platform::Kit& kit);

}  // namespace poread::session
