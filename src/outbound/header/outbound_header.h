#pragma once
// The header values of the message being written, and the network address text they
// carry.
//
// OutboundHeader is the one set of header values the reply, new-message, modify and
// forward flows fill, the Create Header form edits and the stored-reply writer
// (replies/stored_reply.h) stores. Texts hold at most the capacity named beside them;
// whoever sets them cuts them (the form to the packet's field limits, see
// store::ReplyFieldLimits). The parsed address parts mirror the two address texts and
// are set from them with ParseOrigin/ParseDestination once the form was accepted.
//
// Address text: zone:net/node, optionally ".point" and "@domain". Parts are signed
// 16-bit as the header keeps them; the stored-message header writes them as 16-bit
// words.

#include <cstdint>
#include <string>
#include <string_view>

namespace poread::outbound {

// Capacities of the header texts.
inline constexpr std::size_t kHeaderFromCapacity = 35;
inline constexpr std::size_t kHeaderToCapacity = 35;
inline constexpr std::size_t kHeaderSubjectCapacity = 71;
inline constexpr std::size_t kHeaderAddressCapacity = 80;
inline constexpr std::size_t kHeaderDomainCapacity = 25;
inline constexpr std::size_t kHeaderImportFileCapacity = 79;
/// "To Whom" is edited in a buffer of this many characters and stored cut to 35.
inline constexpr std::size_t kHeaderToEditCapacity = 80;

/// The header of the message being written.
struct OutboundHeader {
  std::string FromName;     ///< 35: sender
  std::string ToName;       ///< 35: recipient
  std::string Subject;      ///< 71; the fax number in the fax conference; in netmail
                            ///< also the files of a file attach or request
  std::string OrigAddress;  ///< 80: sender's network address text
  std::string DestAddress;  ///< 80: recipient's address text; the Internet address in an
                            ///< Internet conference
  std::int16_t OrigZone = 0, OrigNet = 0, OrigNode = 0, OrigPoint = 0;
  std::string OrigDomain;  ///< 25
  std::int16_t DestZone = 0, DestNet = 0, DestNode = 0, DestPoint = 0;
  std::string DestDomain;  ///< 25
  bool Private = false;
  bool Crash = false;
  bool FileAttach = false;   ///< the subject names files sent with the netmail
  bool FileRequest = false;  ///< the subject names files requested from the addressee
  bool KillSent = false;     ///< "Kill Msg/Sent"
  bool Direct = false;
  bool Immediate = false;
  bool Hold = false;
  bool KillFileSent = false;  ///< "Kill File/Sent"
  bool NetmailConf = false;   ///< the target conference has the NET attribute
  bool InternetConf = false;  ///< the target conference has the INTERNET flag
  bool ZoneGate = false;      ///< send the netmail through the zone gate
  bool QuoteMessage = false;  ///< quote the answered message (replies only)
  bool ShortMessage = false;  ///< write with the small built-in editor
  std::string ImportFile;     ///< 79: a text file that becomes the message text
  /// Number of the message answered, 0 for a new message. Message numbers are unsigned
  /// 16-bit everywhere in the reader, so this is too (the stored header's word).
  std::uint16_t ReplyToNumber = 0;

  friend bool operator==(const OutboundHeader&, const OutboundHeader&) = default;
};

/// An address taken apart.
struct ParsedAddress {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t point = 0;
  std::string domain;  ///< at most 25
  friend bool operator==(const ParsedAddress&, const ParsedAddress&) = default;
};

/// "zone:net/node", then "." + point when the point is not 0, then "@" + domain (cut to
/// 24) when the domain is not empty.
std::string FormatAddress(std::int16_t zone, std::int16_t net, std::int16_t node,
                          std::int16_t point, std::string_view domain);
std::string FormatAddress(const ParsedAddress& address);

/// Reads an address text: blanks around it are ignored; zone and net start as the
/// packet's `default_zone` and `default_net`, the node as the value of the whole text,
/// the point as 0. A "@" ends the address: the domain is the text after it up to the next
/// blank (at most 25). Then "." splits off the point, "/" the node, ":" the zone, and the
/// rest is the net. Numbers that do not parse count as 0. A bare node, net/node,
/// zone:net/node and zone:net/node.point are accepted, each with an optional "@domain".
ParsedAddress ParseAddress(std::string_view text, std::int16_t default_zone,
                           std::int16_t default_net);

/// Sets OrigZone..OrigDomain from OrigAddress, and DestZone..DestDomain from DestAddress.
void ParseOrigin(OutboundHeader& header, std::int16_t default_zone, std::int16_t default_net);
void ParseDestination(OutboundHeader& header, std::int16_t default_zone, std::int16_t default_net);

/// The subject of a reply: while the subject (in upper case) holds "RE:", those three
/// characters are taken out and the blanks at the start removed; then, unless
/// `strip_token` ("Strip Reply Token"), "Re: " goes in front, the whole cut to 71. So
/// "RE: Re: re:hello" becomes "Re: hello" (or "hello").
std::string ReplySubject(std::string_view subject, bool strip_token);

}  // namespace poread::outbound
