#pragma once
// The open packet: its description, conferences, message index and bundle.
//
// PacketDescription holds what a packet says about itself (who the user is, which BBS and
// door made it, what the door allows, which reply format it expects). The opening fills
// it from PCONTROL.DAT, brdinfo.dat or CONTROL.DAT (with DOOR.ID); it is reset at every
// opening. Texts hold at most the capacity named beside them; the readers cut them.
//
// Packet holds everything that lives from packet open to packet close; the session owns
// exactly one. Also here: network addresses in their text form zone:net/node[.point]
// [@domain].

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/conferences/conference_table.h"
#include "store/messages/message_bundle.h"
#include "store/messages/message_index.h"
#include "store/messages/qwk_long_headers.h"

namespace poread::store {

/// A network address. Parts are 16-bit as the stored-message header keeps them.
struct NetAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  std::string domain;  ///< at most 25

  bool empty() const { return zone == 0 && net == 0 && node == 0 && point == 0; }
  friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

/// Reads an address text. Blanks around it are ignored. Zone and net start as
/// `default_zone` and `default_net`, the node as the value of the whole text, the point 0.
/// A "@" ends the address: the domain is the text after it up to the next blank (at most
/// 25). Then "." splits off the point, "/" the node, ":" the zone (the number before it)
/// and what remains is the net. Numbers that do not parse count as 0. So "2", "3/2",
/// "1:3/2", "1:3/2.4" and "1:3/2.4@fidonet" are all accepted.
NetAddress ParseNetAddress(std::string_view text, std::uint16_t default_zone = 0,
                           std::uint16_t default_net = 0);
/// "zone:net/node", then ".point" when the point is not 0, then "@domain" (domain cut to
/// 24) when there is a domain.
std::string FormatNetAddress(const NetAddress& address);

// Capacities of the description texts.
inline constexpr std::size_t kSysopNameCapacity = 50;
inline constexpr std::size_t kUserNameCapacity = 35;
inline constexpr std::size_t kAliasCapacity = 35;
inline constexpr std::size_t kPacketIdCapacity = 8;
inline constexpr std::size_t kBbsNameCapacity = 60;
inline constexpr std::size_t kBbsPhoneCapacity = 20;
inline constexpr std::size_t kBbsLocationCapacity = 50;
inline constexpr std::size_t kBbsVersionCapacity = 20;
inline constexpr std::size_t kBbsIdCapacity = 25;
inline constexpr std::size_t kDoorVersionCapacity = 10;
inline constexpr std::size_t kDoorIdCapacity = 20;
inline constexpr std::size_t kTimeZoneCapacity = 18;
inline constexpr std::size_t kAutoBulletinCapacity = 40;
inline constexpr std::size_t kMaxAltAddresses = 5;
inline constexpr std::size_t kMaxAutoBulletins = 10;
inline constexpr std::size_t kMaxControlTypes = 64;
inline constexpr std::size_t kControlTypeCapacity = 20;

inline constexpr std::string_view kDefaultBbsName = "--- NO BOARD NAME DEFINED --- ";
inline constexpr std::string_view kDefaultDoorId = "Caldin Pondra";

/// Packet type and reply format codes (as the packet selection names them).
inline constexpr std::uint8_t kPacketOpp = 0;
inline constexpr std::uint8_t kPacketQwk = 1;
inline constexpr std::uint8_t kPacketMhs = 3;
inline constexpr std::uint8_t kPacketUnknown = 255;

/// No fax or netmail conference.
inline constexpr std::int16_t kNoConference = -1;

/// Reply field limits (From, To, Subject) of the open packet.
struct ReplyFieldLimits {
  int from = 35;
  int to = 35;
  int subject = 71;
  friend bool operator==(const ReplyFieldLimits&, const ReplyFieldLimits&) = default;
};
/// The limits a QWK BBS imposes unless long fields were asked for.
inline constexpr ReplyFieldLimits kQwkReplyLimits{25, 25, 25};

/// Bytes of the door block of brdinfo.dat.
inline constexpr std::size_t kDoorBlockSize = 420;

struct PacketDescription {
  std::string SysopName;                 ///< 50
  std::string UserName;                  ///< 35
  std::string UserNameUpper;             ///< upper-case copy for comparisons
  std::string Alias;                     ///< 35
  std::string PacketId;                  ///< 8
  std::string BbsName{kDefaultBbsName};  ///< 60
  std::string BbsPhone;                  ///< 20
  std::string BbsLocation;               ///< 50
  std::string BbsVersion;                ///< 20: BBS software version
  std::string BbsId;                     ///< 25
  std::string DoorVersion;               ///< 10
  std::string DoorId{kDefaultDoorId};    ///< 20
  std::string TimeZone;                  ///< 18
  NetAddress Address;                    ///< the user's main network address
  std::vector<NetAddress> AltAddresses;  ///< at most 5
  bool ForwardingAllowed = true;
  bool OfflineConfigAllowed = false;
  std::vector<std::string> AutoBulletins;  ///< at most 10 names of at most 40
  std::uint8_t PacketType = kPacketUnknown;
  std::uint8_t ReplyFormat = kPacketUnknown;
  std::int32_t UploadLimit = 0;
  std::int32_t FileRequestLimit = 0;
  std::int16_t FaxConference = kNoConference;
  std::int16_t NetmailConference = kNoConference;

  // From brdinfo.dat (OPP packets without PCONTROL.DAT).
  std::uint8_t OptionByte = 0;   ///< 0 or 1
  std::uint16_t MaxReplies = 0;  ///< replies the door accepts, 0 = no limit
  bool WideConfNumbers = false;  ///< 16-bit conference numbers, base-36 ConfExt
  std::uint32_t PacketDate = 0;  ///< packed DOS date and time the packet was made
  std::string BbsSoftwareCode;   ///< at most 5 ("P1" by default)
  std::string PasswordStored;    ///< the packet password as stored (shifted left)
  bool ReplyFeature1 = false;    ///< reply-format features for the reply builder
  bool ReplyFeature2 = false;
  bool NewDoorFormat = false;       ///< door version "2.23" or later
  std::int32_t MessageRecords = 0;  ///< message records of brdinfo.dat
  /// The door block as read, carried for the reply packet.
  std::array<std::uint8_t, kDoorBlockSize> DoorBlock{};

  /// QWK reply field limits; reset to the defaults at every opening.
  ReplyFieldLimits ReplyLimits;

  // From DOOR.ID (QWK).
  /// "MIXEDCASE = YES": the door takes names and subjects of replies in mixed case, so
  /// the reply writer keeps their case.
  bool MixedCase = false;
  /// The door speaks QWKE (TOREADER.EXT came with the packet): a reply's To and Subject
  /// longer than the block's 25 characters may go whole into QWKE lines of its text.
  bool Qwke = false;
  /// The CONTROLTYPE values (at most 64 of at most 20 characters): the commands the door
  /// takes in a reply ("ADD", "DROP", "RESET", ...).
  std::vector<std::string> ControlTypes;

  // Set while the packet is opened.
  bool ControlFileRead = false;   ///< PCONTROL.DAT was read (its CRC matched or was absent)
  bool IsSysop = false;           ///< the user is the BBS's sysop
  std::int32_t ReplyCounter = 0;  ///< stored "!" reply files in the work directory
  bool HasServices = false;       ///< "services.po" is in the work directory
  bool ReadBefore = false;        ///< some message was read at an earlier opening

  /// The packet password in clear (every stored byte shifted right by one); empty when
  /// the packet has none.
  std::string Password() const;
  /// True when the main address places the BBS in a network.
  bool InNetwork() const { return !Address.empty(); }
};

/// Everything of the open packet.
struct Packet {
  PacketDescription description;
  ConferenceTable conferences;
  ConfCounters counters;
  MessageIndex index;
  MessageBundle bundle;
  /// QWK: the long To, From and Subject texts of HEADERS.DAT (empty for other packets).
  QwkLongHeaders long_headers;
  /// The message the reader showed last (kept in the BBS information file at close):
  /// its conference (-1 = none) and number.
  std::int16_t LastConference = -1;
  std::uint16_t LastMessage = 0;

  /// The bundle family of the packet's type (QWK for 1, OPP otherwise).
  BundleFamily family() const {
    return description.PacketType == kPacketQwk ? BundleFamily::kQwk : BundleFamily::kOpp;
  }
  /// Drops everything (the bundle is closed without a notice) and resets the description.
  void Reset();
};

}  // namespace poread::store
