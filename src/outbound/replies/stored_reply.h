#pragma once
// The stored-reply writer: one outbound message (reply, new message, forward, form) in
// the work directory as a stored message, with its carbon copies.
//
// Stored message (little-endian; the store's stored-header layout, store/messages/
// message_header.h): 190-byte header, then the text as CR LF lines, then one NUL byte.
//   0 From[36]  36 To[36]  72 Subject[72]  144 date text "dd Mon yy  hh:mm:ss" + NUL
//   164 DestZone 166 DestNode 168 OrigNode 170 OrigZone 172 OrigNet 174 DestNet
//   176 date written, 180 date arrived: the time of writing, packed, date in the low word
//   184 reply-to  186 attribute: 0x0100 local + 0x0001 private, 0x0002 crash, 0x0010
//       file attach, 0x0080 kill/sent, 0x0200 hold, 0x0800 file request + extra bits
//   188 next reply (0)
// The zones are written for netmail when the packet uses zones (replies/reply_rules.h),
// else 0. Through the zone gate the header holds destination zone = the packet's zone
// (when it uses zones), net = the origin zone, node = the destination zone; the control
// lines keep the real destination. The origin is the packet's AKA in the destination's
// zone when the zones differ and the packet has one.
//
// The text, in order: the control lines (byte 1 + keyword ..., CR LF): INETDEST/INETORIG
// (Internet conferences), INTL (netmail across zones, or when the door asks for it
// always), PID and MSGID/REPLY (netmail, or conference mail when the packet allows it;
// MSGID unless NoMsgIdKludges), TOPT (a destination point), FLAGS (FRQ, DIR, IMM unless
// held, KFS) - none of them when the conference has NO KLUDGES, or the reply format is
// QWK without "Support QWK Kludge Lines", or format 4 without Type4KludgeLines; then
// " * Original to: " and the visible carbon-copy lines when there are copies; the user's
// text (carbon-copy lines taken from its top, the end-of-quote marker dropped, a line
// longer than the wrap width without ESC or "@" split once at its last blank, tabs
// expanded by "External Editor Tabs expansion"); the signature and the tagline
// (signatures/signatures.h; not for held messages); the tear line ("--- Via " + product
// for the own format and format 4, else an optional "---" line and " * " or " " 0xFE " "
// before the product).
//
// Every file is written to a hidden temporary name and renamed into place: a stored
// message is complete or absent, never half there. When writing fails (a full disk) the
// stored file is not there, problem 44 says so, and the text file is left for the user.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "outbound/header/outbound_header.h"
#include "outbound/support/outbound_context.h"

namespace poread::outbound {

/// The control line (after its byte 1) that keeps, in a stored reply to a message of a
/// QWKE door, the answered message's id for the reply file.
inline constexpr std::string_view kInReplyToLine = "In-Reply-To: ";

/// One message to store.
struct StoreRequest {
  /// Saved as held: no carbon copies are taken from the text (and, as for every "$"
  /// name, no signature or tagline is added).
  bool held = false;
  /// The text the user edited (EMAIL.TXT), CR LF or LF lines.
  std::filesystem::path text_file;
  /// The stored file's name in the work directory ("!R12.3", "$N1.3", ...). Its
  /// extension names the target conference.
  std::string file_name;
  OutboundHeader header;
  /// The MSGID of the message answered (empty for new messages).
  std::string reply_id;
  /// The id of the message answered as its door gave it (HEADERS.DAT Message-ID, or
  /// @MSGID); kept as the "In-Reply-To" control line when the door speaks QWKE.
  std::string answered_id;
  /// Or-ed into the attribute (the forward flow's bits).
  std::uint16_t extra_attr = 0;
  /// The answered message's date (MacroContext::MsgDate, date in the low word), sender
  /// and recipient, for the macros.
  std::uint32_t macro_date = 0;
  std::string answered_author;
  std::string answered_recipient;
  /// Longer lines are split once; 0 or less: none is.
  int wrap_width = 79;
  /// The signature and tagline settings (a list "@NAME" or the text); empty: none.
  std::string signature_source;
  std::string tagline_source;
};

/// A request with the reply flows' settings: "View Message Width" as the wrap width (80
/// when 0), "Signature or @File Name" and "Tag line or @File Name".
StoreRequest StoreRequestFromSettings(const config::ConfigRecord& config);

enum class StoreStatus : std::uint8_t {
  kStored,                ///< the message (and its copies) are stored
  kOfflineConfig,         ///< a "PONDRA CONFIG" message went into OFFLINE.CFG
  kOfflineConfigRefused,  ///< ... and the door takes no offline configuration
  kTextMissing,           ///< the text file cannot be read (notice shown); nothing stored
  kWriteFailed,           ///< problem 44 shown; see StoreOutcome::files for what is stored
};

struct StoreOutcome {
  StoreStatus status = StoreStatus::kStored;
  int error = 0;                   ///< the system error of a failed write
  std::vector<std::string> files;  ///< names written: the message, then its copies
};

/// Stores the message as the header comment describes, shows the notices and problems,
/// and brings the packet's reply counter (PacketDescription::ReplyCounter, the "!" files
/// of the work directory) up to date.
StoreOutcome StoreReply(OutboundContext& ctx, const StoreRequest& request);

/// The date text of a stored header for a time: "dd Mon yy  hh:mm:ss".
std::string StoredDateText(const platform::DateTime& when);

/// The MSGID serial: eight lower-case hexadecimal digits of the CRC-32 register (ZIP
/// polynomial, started at all ones, no final inversion) over from + to + subject + date
/// text.
std::string MsgIdSerial(std::string_view from, std::string_view to, std::string_view subject,
                        std::string_view date_text);

}  // namespace poread::outbound
