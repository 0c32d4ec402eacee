#pragma once
// The Create Header form: the one data-entry window in which every outbound message gets
// its sender, recipient, subject and delivery flags.
//
// Which fields show and which may be edited follows the target conference: its packet
// attribute byte (read with the an* bit meanings: NET, PRIVATE ONLY, PUBLIC ONLY), its PA
// sender-name bits and its PF door flags (INTERNET), whether it is the packet's fax
// conference, and the netmail flags the door accepts (replies/reply_rules.h). Rows and
// columns below count from 1 inside the window's frame; labels stand at column 2 (left
// block) or 42 (right block), entries at column 20 or 60:
//   row 1 Short Message; row 2 Quote Message; row 3 From Whom and, in netmail, the
//   origin NetMail Address; row 4 To Whom; row 5 Internet Address (Internet conferences);
//   the destination NetMail Address on the last address row (4, or 5 with an Internet
//   row) and Send to ZoneGate below it (netmail); two rows further Private Mail, and in
//   netmail Crash, Immediate, Direct under it and Hold, Kill Msg/Sent, File Transfer,
//   Kill File/Sent beside them; two rows below the last flag row the subject, then
//   Import Filename, and two rows further the OK and CANCEL buttons.
//
// Keys besides the entry screen's own: F2 a pick list for the field under the cursor (a
// field holding "@" + name names its list; otherwise the configured list of the field),
// Alt-F2 the nodelist lookup of the recipient (netmail, on To Whom), F10 accept, F3 (and
// Esc) leave. Help topic 570.
//
// The form edits the OutboundHeader in place: a form left without accepting keeps the
// edits (callers treat it as a refusal and go no further).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "outbound/header/outbound_header.h"
#include "outbound/support/outbound_context.h"
#include "platform/kit/entry_screen.h"

namespace poread::outbound {

/// The form's help topic.
inline constexpr std::uint16_t kHeaderFormHelpTopic = 570;
/// Below this many free bytes the form is not shown (the low-memory notice names it).
inline constexpr std::uint64_t kHeaderFormMemoryFloor = 20000;
inline constexpr std::string_view kHeaderFormMemoryName = "Create Header";

/// The values of File Transfer.
enum class FileTransfer : std::uint8_t { kNothing = 0, kAttach = 1, kRequest = 2 };

/// What the form is told about the message besides its header.
struct HeaderFormRequest {
  /// Window title; anything after its first ")" is cut off.
  std::string title;
  std::string initial_to;        ///< the starting recipient
  std::string subject;           ///< the starting subject (a reply: the answered one's)
  std::uint8_t packet_attr = 0;  ///< the target conference's PacketAttr
  std::uint16_t pa = 0;          ///< its PA sender-name bits
  std::uint8_t pf = 0;           ///< its PF door flags
  bool fax_conference = false;   ///< the target is the packet's fax conference
  /// False only for replies: the subject's reply token and the AKA choice apply then.
  bool not_a_reply = true;
  /// Quote Message may be changed.
  bool quote_editable = false;
  std::string default_from;  ///< the starting sender
  std::string send_to_name;  ///< what "sysop" as the recipient becomes
};

/// Services of the form; each may be empty.
struct HeaderFormHooks {
  platform::EntryColours colours;
  /// Alt-F2: the address the nodelist gives for a name (the lookup shows its own search
  /// prompt, list and notices), or nothing.
  std::function<std::optional<std::string>(std::string_view name)> lookup_node;
  /// F1: a help topic.
  std::function<void(int topic)> help;
  /// Speech output; empty while the speech-friendly interface is off.
  std::function<void(std::string_view text)> speak;
  /// The talking cursor for forms (speech on and "Use Talking Cursor For Forms").
  bool talking_cursor = false;
  /// Free memory in bytes; empty: the system is asked.
  std::function<std::uint64_t()> free_memory;
  /// "sysop" as the recipient may be redirected to the moderator.
  bool sysop_redirect = true;
};

/// `EditReplyHeader`: shows the form for `header` and returns true when the user accepted
/// it. Starting values set here: FromName from `default_from` (the alias when PA bit 4
/// asks for it and there is one, the login name again when PA bit 2 does), ToName and
/// Subject from the request (the fax conference's subject starts empty; a reply's gets
/// the reply token rule); on netmail replies the origin becomes the packet's AKA in the
/// destination's zone when the zones differ. On acceptance FileAttach and FileRequest
/// follow File Transfer, FromName and ToName are trimmed and proper-cased, and "sysop"
/// is redirected. ToName is cut to 35 either way. Too little memory: the low-memory
/// notice and false.
bool EditReplyHeader(OutboundContext& ctx, const HeaderFormHooks& hooks,
                     const HeaderFormRequest& request, OutboundHeader& header);

// ---------------------------------------------------------------------------------------
// The pieces, for callers and tests.

/// The first letter of every word, and every letter after a blank or "-", in upper
/// case; the other letters in lower case.
std::string ProperCase(std::string_view name);

/// The title as the form shows it: cut after its first ")".
std::string HeaderFormTitle(std::string_view title);

/// File Transfer after a change: a typed N, A or R picks that value, any other change
/// (`step` not 0) moves to the next value round the three; then ATTACH becomes REQUEST
/// when attaching is not allowed, and REQUEST becomes NOTHING when requesting is not.
FileTransfer StepFileTransfer(FileTransfer value, int step, char letter, bool attach_allowed,
                              bool request_allowed);

/// An addressee list entry taken apart: its first word is the address, the rest (a
/// leading "-" or ":" and blanks dropped) the name, cut before its first ",".
struct Addressee {
  std::string address;
  std::string name;
};
Addressee SplitAddressee(std::string_view entry);

/// The netmail flags a flags-list line names: each keyword in the upper-cased line sets
/// its flag ("ZONE GATE", "PRIVATE", "CRASH", "IMMED", "DIRECT", "HOLD", "KILL MAIL",
/// "KILL FILE"); "FILE ATTACH" and "FILE REQUEST" choose File Transfer (REQUEST when both).
struct NetmailFlags {
  bool zone_gate = false;
  bool private_mail = false;
  bool crash = false;
  bool immediate = false;
  bool direct = false;
  bool hold = false;
  bool kill_sent = false;
  FileTransfer transfer = FileTransfer::kNothing;
  bool kill_file_sent = false;
  friend bool operator==(const NetmailFlags&, const NetmailFlags&) = default;
};
NetmailFlags NetmailFlagsOf(std::string_view line);

/// True when `to` (trailing blanks removed, upper-cased) is "SYSOP".
bool IsSysopName(std::string_view to);

}  // namespace poread::outbound
