#pragma once
// What the open packet allows the replies it gets, as the stored-reply writer and the
// header form read it.
//
// The packet formats say it this way:
//  - A packet described by brdinfo.dat (the own format without PCONTROL.DAT) carries two
//    reply-format features: the first allows control lines in conference mail, the
//    second says the BBS uses zones. Its door block's first two bytes are the door's
//    netmail-flags word.
//  - Any other packet (PCONTROL.DAT, QWK) allows control lines in conference mail, uses
//    zones when its main address has one, and allows every netmail flag (the word
//    0x00FF; bit 256, "always write INTL", off).
// The product ID of the PID control line is "CP4.01P", followed by "/" and the door
// version when that reads "x.2x".

#include <cstdint>
#include <string>

#include "store/messages/packet_description.h"

namespace poread::outbound {

// Bits of the door's netmail-flags word.
inline constexpr std::uint16_t nfCrash = 1;
inline constexpr std::uint16_t nfKillSent = 2;
inline constexpr std::uint16_t nfFileAttach = 4;
inline constexpr std::uint16_t nfFileRequest = 8;
inline constexpr std::uint16_t nfImmediate = 16;
inline constexpr std::uint16_t nfDirect = 32;
inline constexpr std::uint16_t nfHold = 64;
inline constexpr std::uint16_t nfKillFileSent = 128;
inline constexpr std::uint16_t nfAlwaysIntl = 256;

/// The program's name in control lines and tear lines.
inline constexpr const char* kProductId = "CP4.01P";
inline constexpr const char* kProductName = "Caldin Pondra V4.01P";

struct ReplyRules {
  bool uses_zones = false;          ///< header zones are written for netmail
  bool conference_kludges = false;  ///< PID and MSGID lines also in conference mail
  std::uint16_t netmail_flags = 0;  ///< nf* bits the door accepts
  std::string pid;                  ///< the PID control line's text after "PID: "
};

ReplyRules ReplyRulesOf(const store::PacketDescription& description);

}  // namespace poread::outbound
