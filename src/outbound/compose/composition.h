#pragma once
// The ways an outbound message is written: replying to the message being read, writing a
// new message in a conference, changing a stored reply, and forwarding a copy of the
// message being read.
//
// Each flow fills the OutboundHeader with its defaults (compose/reply_defaults.h), shows
// the Create Header form (compose/header_form.h), prepares the text file "EMAIL.TXT" in
// the work directory, lets the user write the text in the configured editor, and then
// offers the "Message Ready" menu (REPLYACTION of the menu library) until an action ends
// it: view, store, edit again, print, file in the cabinet, hold, spell check, change the
// header, abandon. Storing goes through StoreReply (replies/stored_reply.h), which writes
// the stored file through a temporary file renamed into place; after a store the
// conferences selected in the conference list are offered a copy.
//
// Stored names (replies/reply_files.h): "!R" + number + "." + ConfExt for a reply in the
// message's conference, "!F" + number + "." + ConfExt of the chosen conference for "X"
// and "O" replies (and a sysop's reply moved out of conference 0), "!N" + n + "." +
// ConfExt for new messages; holding makes them "$R..." and "$N...".
//
// No text is lost to a failed store: when writing the stored file fails (a full disk) the
// problem is shown, EMAIL.TXT keeps the text and the menu comes back, so the user can
// store again, hold the message or view it. "EMAIL.TXT" is removed when the flow ends
// otherwise. Abandoning a change to a stored reply leaves the stored reply as it was.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/editors/message_editor.h"
#include "config/runner/command_runner.h"
#include "outbound/compose/header_form.h"
#include "outbound/compose/reply_defaults.h"
#include "outbound/support/outbound_context.h"
#include "output/cabinet/file_cabinet.h"
#include "output/print/printing.h"
#include "platform/kit/menu_runner.h"

namespace poread::outbound {

/// The text file every flow prepares and the editor edits, in the work directory.
inline constexpr std::string_view kMessageTextFile = "EMAIL.TXT";
/// The notice when the packet's reply limit is reached.
inline constexpr std::string_view kReplyLimitNotice = "Sorry, You can not enter any more messages.";
/// The notice when a stored reply cannot be read for changing (+ its name).
inline constexpr std::string_view kStoredReplyMissing = "Error Finding Message File ";
/// Forwarding's question and notices.
inline constexpr std::string_view kForwardCommentsQuestion =
    "Do you wish to add/edit your own comments?";
inline constexpr std::string_view kForwardCreateFailed =
    "Error Creating Forwarding Message. Process Aborted.";
inline constexpr std::string_view kForwardCloseFailed = "Error Closing Forward File.";
/// After a copy without comments was stored (+ the target conference number).
inline constexpr std::string_view kForwardedNotice = "Message Forwarded to Area # ";
/// The spell checker when "Spell Checker Program" is empty.
inline constexpr std::string_view kDefaultSpellChecker = "$c:\\spell\\ss.exe %1";

// The entries of the "Message Ready" menu, by command key.
inline constexpr std::uint32_t kActionView = 1;
inline constexpr std::uint32_t kActionStore = 2;
inline constexpr std::uint32_t kActionEdit = 3;
inline constexpr std::uint32_t kActionPrint = 4;
inline constexpr std::uint32_t kActionFile = 5;
inline constexpr std::uint32_t kActionHold = 6;
inline constexpr std::uint32_t kActionSpellCheck = 7;
inline constexpr std::uint32_t kActionHeader = 8;
inline constexpr std::uint32_t kActionAbandon = 9;

/// What the flows need from the program around them. The procedures marked so may be
/// empty.
struct CompositionEnv {
  explicit CompositionEnv(OutboundContext& out_in) : out(out_in) {}

  OutboundContext& out;
  HeaderFormHooks form;
  /// Edits the text file; true when the text was saved.
  std::function<bool(const config::MessageTextRequest& request)> edit_text;
  /// The conference list for "X" and "O" replies, the cursor on `current`: the chosen
  /// conference, or nothing when the user left it.
  std::function<std::optional<std::int16_t>(std::int16_t current)> choose_conference;
  /// Shows lines in the text viewer under `title` (may be empty: the entry beeps).
  std::function<void(const std::vector<std::string>& lines, std::string_view title)> view;
  /// Where "Print it" and "File it" send the message: its header block and text go to the
  /// "Printer Port" device, and into the cabinet the user names (starting from the last
  /// one). The signature and tagline are not in it yet: they are added when it is stored.
  output::PrintContext* printing = nullptr;
  output::CabinetContext* cabinet = nullptr;
  /// Runs an outside program (spell checker, quote program); may be empty.
  std::function<config::RunResult(const std::string& command)> run_command;
  /// Menu libraries searched, in order, for the "Message Ready" menu.
  std::vector<std::filesystem::path> menu_files;
  platform::MenuColours menu_colours;
};

/// `ReplyToMessage`: the reply flow. `start_text` is a file the text starts from (the
/// reader's quote buffer), or empty.
void ReplyToMessage(CompositionEnv& env, ReplyKind kind, const AnsweredMessage& message,
                    const std::filesystem::path& start_text = {});

/// `WriteNewMessage`: the new-message flow into `conference`.
void WriteNewMessage(CompositionEnv& env, std::int16_t conference,
                     const NewMessagePreset& preset = {});

/// `ModifyStoredReply`: the flow that changes the stored message `file_name` of the work
/// directory; it is stored back under the same name (a held message stays held).
void ModifyStoredReply(CompositionEnv& env, const std::string& file_name);

/// `ForwardMessage`: a copy of `source` as a new message into a conference chosen from the
/// list (compose/forward_text.h says what the copy's text holds). Refused with problem 57
/// unless the packet and the source's conference allow forwarding. Without comments the
/// copy is stored at once ("!N" name of the target); with them the editor and the
/// "Message Ready" menu follow as for a new message.
void ForwardMessage(CompositionEnv& env, const AnsweredMessage& source);

/// The lines "View it" shows: the header ("FROM:    ", "TO:      ", "SUBJECT: ", each
/// address after its name in netmail), an empty line, then the text.
std::vector<std::string> MessageViewLines(const OutboundHeader& header,
                                          const std::vector<std::string>& text);

}  // namespace poread::outbound
