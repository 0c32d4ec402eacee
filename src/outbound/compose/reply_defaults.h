#pragma once
// The values a new outbound message starts with: the target conference's facts, and the
// header of a reply or a new message before the Create Header form shows it.
//
// Addresses are texts in the zone:net/node[.point][@domain] form (header/outbound_header.h).
// The BBS's netmail address is the packet's main address with point 0; the
// `FixedFromAddress` setting, when set, stands in for it as the origin.
//
// A reply's destination, outside Internet conferences: the answered message's origin
// (its zone when the packet uses zones, else the packet's), then the origin address of
// its INTL line or, without one, the address of its MSGID line; an "O" reply in netmail
// goes to the answered message's own destination instead. The point comes from FMPT
// (the author's point) for "R" and "X", and from TOPT for "O". A netmail reply to an echo
// message (the target has NET and either is an echo conference or the answered message
// was not netmail) is addressed by the MSGID, or by the last "(...)" of the " * Origin:"
// line. In Internet conferences the destination is the answered message's Internet reply
// address (INETORIG, else REPLYADDR; "O": INETDEST) and there is no origin. A netmail
// answer to a message that came through an Internet gateway (REPLYADDR set) goes to
// "UUCP" at the gateway's address (REPLYTO), the text starting "To: " + the sender.

#include <cstdint>
#include <string>
#include <vector>

#include "config/record/config_record.h"
#include "outbound/header/outbound_header.h"
#include "store/conferences/conference_table.h"
#include "store/messages/message_decoder.h"
#include "store/messages/packet_description.h"

namespace poread::outbound {

/// The reply kinds, as the reader's keys name them.
enum class ReplyKind : char {
  kReply = 'R',        ///< to the author, in the same conference
  kElsewhere = 'X',    ///< to the author, in a conference chosen from the list
  kToRecipient = 'O',  ///< to the addressee, in a conference chosen from the list
};

/// The message being answered, as the reader holds it.
struct AnsweredMessage {
  std::int16_t conference = 0;
  std::uint16_t number = 0;
  std::string from;  ///< the names and subject as the list shows them
  std::string to;
  std::string subject;
  std::uint32_t date_written = 0;  ///< packed DOS date and time (date in the high word)
  store::MsgHeader header;         ///< its network addresses
  store::KludgeValues kludges;     ///< its control lines' values
  std::string message_id;          ///< QWK: its id (HEADERS.DAT Message-ID or @MSGID)
  std::vector<std::string> lines;  ///< its decoded text
};

/// What the flows and the form read of the conference a message goes to.
struct TargetConference {
  std::int16_t number = 0;
  bool known = false;  ///< the conference is in the packet's table
  store::ConferenceRec rec;
  std::string name;        ///< its long name ("Mail Forum" when unknown)
  std::string short_name;  ///< its short name
  bool netmail = false;    ///< PacketAttr has NET
  bool internet = false;   ///< PF has INTERNET
  bool echo = false;       ///< PacketAttr or AN has ECHO
  bool read_only = false;  ///< PRIVATE ONLY and PUBLIC ONLY both
  bool private_only = false;
  bool fax = false;  ///< the packet's fax conference
};
TargetConference TargetOf(const store::Packet& packet, std::int16_t conference);

/// The BBS's netmail address (point 0), or the `FixedFromAddress` setting when set.
std::string OriginAddress(const store::PacketDescription& packet,
                          const config::ConfigRecord& config);

/// What a reply starts with.
struct ReplyStart {
  OutboundHeader header;
  /// The first line of the text ("To: " + the Internet sender), or empty.
  std::string first_line;
};

/// The header of a reply of `kind` to `message` into `target`: Private as the
/// conference fixes it (never for a sysop writing into a read-only one), the other flags
/// cleared, ToName the author ("O": the addressee), Short Message and Quote Message from
/// the settings, the addresses as the top of this file says, ReplyToNumber the message's
/// number. `answered_netmail`: the answered message's own conference has NET.
ReplyStart ReplyDefaults(const store::PacketDescription& packet, const config::ConfigRecord& config,
                         const TargetConference& target, const AnsweredMessage& message,
                         ReplyKind kind, bool answered_netmail);

/// What a caller may preset for a new message (the pad file's commands).
struct NewMessagePreset {
  std::string to;
  std::string subject;
  std::string dest_address;
  /// The conference's name in the window title; empty: its long name.
  std::string title_name;
  /// A file whose text starts the message (a relative name is looked up as the header
  /// form's import file is).
  std::string import_file;
};

/// The header of a new message into `target`: every flag cleared but Private (the
/// conference's PRIVATE ONLY), Short Message from the settings; origin and destination
/// the BBS's netmail address (the destination empty in netmail unless preset; both empty
/// in Internet conferences, whose destination is an Internet address).
OutboundHeader NewMessageDefaults(const store::PacketDescription& packet,
                                  const config::ConfigRecord& config,
                                  const TargetConference& target, const NewMessagePreset& preset);

}  // namespace poread::outbound
