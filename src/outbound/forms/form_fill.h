#pragma once
// Filling in a form (forms/form_file.h): the data-entry screen it describes, then the
// storage files written from the values, each turned into a stored message when the form
// asks for FIDO storage.
//
// The screen: a framed window at the form's WINDOW corners titled TITLE, or, with an
// OUTLINE, the scripted window file drawn as background and the fields placed without a
// frame. Each field shows its prompt and an entry with its picture (PATTERN, or the type
// character repeated; "!" and "A" upper-case, "I" and "L" numeric), options and colours,
// starting from DEFAULT ("CURRENTDATE" and "CURRENTTIME" give today's date and the time).
// Fields that do not fit the window are pulled inside it and cut to its width. F10
// accepts, Esc leaves without storing, F2 opens the field's section of the choice-list
// file ("[ SELECT CHOICE ]"; AUTOPOP fields open it on entry), F1 shows the field's
// HELPKEY section of the help file. A FORCE field must be filled to its length.
//
// Storing, for each storage entry in order: a TEXT "EDITOR ..." source has the user write
// a text (EMAIL.TXT in the work directory; "EDITOR INTERNAL" the built-in editor, any
// other the configured one: a form never names a program to run); abandoning it stops.
// The storage file gets the prolog with its field references "&Fn&" filled (or, without
// a prolog, "prompt value" lines), the text and the epilog; HASH fields are stored as
// "(H)" + every character code doubled. With FIDO storage the file becomes a stored
// message (replies/stored_reply.h) and is removed:
//   - FROM_WHOM, TO_WHOM, SUBJECT, DEST_NETMAIL, ORIG_NETMAIL: "#n" or "&n" is field n's
//     value ("ERROR IN FIELD NUMBER " + the text when there is no field n); a sender
//     "USERNAME" is the login name, an address "HOSTADDRESS" the BBS's zone:net/node;
//   - the conference from AREANUM: a number, "CURRENT" or "NETMAIL";
//   - "!R" + reply number + "." + ConfExt for a reply, else the next "!N" name;
//   - the attribute bits plus 0x4000, direct and immediate, NET mail as netmail, wrap
//     width 79, no signature and no tagline.
// The scratch files of internal blocks are removed when the form ends.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/forms/form_file.h"
#include "outbound/support/outbound_context.h"
#include "platform/kit/entry_screen.h"

namespace poread::outbound {

/// The attribute bit every form message carries.
inline constexpr std::uint16_t kFormMessageBit = 0x4000;
inline constexpr std::string_view kFieldNumberError = "ERROR IN FIELD NUMBER ";
inline constexpr std::string_view kChoiceListTitle = "[ SELECT CHOICE ]";

/// What a form needs besides the outbound context; each procedure may be empty.
struct FormServices {
  /// Edits `file` (EMAIL.TXT): in the built-in editor when `internal`, else in the
  /// configured one. True when the text was saved. Empty: the text source is skipped.
  std::function<bool(const std::filesystem::path& file, bool internal)> edit_text;
  /// Shows the problems found in the form file before the screen (empty: not shown).
  std::function<void(const std::vector<std::string>& problems)> show_problems;
};

/// One use of a form: `FillForm`'s arguments.
struct FormRequest {
  std::filesystem::path form_file;
  std::int16_t conference = -1;  ///< the current conference (for "CURRENT"); -1: none
  std::uint16_t reply_to = 0;    ///< with `is_reply`, the message answered
  bool is_reply = false;
  /// Storage names without a directory go here; empty: the form file's directory.
  std::filesystem::path storage_dir;
  /// Where choice-list files are looked for first (the packet's directory).
  std::filesystem::path choice_dir;
  platform::EntryColours colours;
  platform::PickColours pick_colours;
};

/// `FillForm`: reads the form, shows its screen and stores the values. True when the form
/// was read and at least one storage file written; `result_name` then holds the last one
/// written (for FIDO storage, the stored message's file name).
bool FillForm(OutboundContext& ctx, const FormServices& services, const FormRequest& request,
              std::string& result_name);

// ---------------------------------------------------------------------------------------
// The pieces, for callers and tests.

/// Writes the storage entries of `form` for the accepted `values` (one per field) and
/// makes the stored messages. Returns the names written, in order.
std::vector<std::string> StoreForm(OutboundContext& ctx, const FormServices& services,
                                   const FormRequest& request, const FormDef& form,
                                   std::vector<std::string> values);

/// A prolog line with its "&Fn&" references filled, the text after them keeping its column.
std::string FillFieldReferences(std::string_view line, const FormDef& form,
                                const std::vector<std::string>& values);

/// "(H)" + every character code of `value` doubled (modulo 256).
std::string HashedValue(std::string_view value);

/// A FROM_WHOM, TO_WHOM, SUBJECT or address value with its "#n" / "&n" field reference.
std::string FieldReferenceValue(std::string_view text, const std::vector<std::string>& values);

/// The entries of section `key` ("*" + key, compared in capitals) of a choice-list file.
std::vector<std::string> ChoiceSection(const std::filesystem::path& file, std::string_view key);

}  // namespace poread::outbound
