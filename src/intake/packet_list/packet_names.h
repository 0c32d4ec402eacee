#pragma once
// Packet type codes and the names of a packet's companion files.
//
// A packet BBS.QWK waits in the packet directory; its reply packet (BBS.REP), its hold
// file of held replies (BBS.HLD) and the BBS information file (BBS.BIF) take names
// derived from the packet's name. The reply and hold names may instead carry a fixed
// extension ("Use REP Extension Only   : "); the BIF name always follows the packet's
// extension, so every packet of one BBS shares its BIF file only when the extensions
// agree in their derived characters.
//
// Names are file names without a directory. The base name keeps the case it has on
// disk; the derived extension is upper case.

#include <cstdint>
#include <string>
#include <string_view>

namespace poread::intake {

/// What kind of packet is open, and in which form its replies go back. The codes are
/// stored in this byte form wherever a packet type is kept.
enum class PacketType : std::uint8_t {
  kOpp = 0,       ///< the reader's own family (brdinfo.dat or MAIL.DAT)
  kQwk = 1,       ///< CONTROL.DAT or MESSAGES.DAT
  kText = 2,      ///< known by name only, no importer
  kMhs = 3,       ///< known by name only, no importer
  kBw = 4,        ///< known by name only, no importer
  kUnknown = 255  ///< nothing recognised (also the value before recognition)
};

/// The name shown in the log ("OPP", "QWK", "TEXT", "MHS", "BW", "UNKNOWN").
std::string_view PacketTypeName(PacketType type);

/// The base extensions of the companion files.
inline constexpr std::string_view kReplyBase = "REP";
inline constexpr std::string_view kHoldBase = "HLD";
inline constexpr std::string_view kBifBase = "BIF";

/// The companion name of `packet_name` for the base extension `base` (three letters).
/// With `fixed_extension` the base extension is used as it stands. Otherwise the
/// packet's extension, upper-cased, is changed character by character: its first
/// character becomes the base's first; when it starts with "O", a second "P" and a third
/// "P" become the base's second and third; when it starts with "Q", a second "W" and a
/// third "K" likewise; every other character stays. BBS.Q01 gives BBS.R01, BBS.OPP gives
/// BBS.REP, BBS.MO1 gives BBS.RO1. A packet name without an extension gets the base
/// extension whole, so a companion file can never take the packet's own name.
std::string CompanionName(std::string_view packet_name, std::string_view base,
                          bool fixed_extension);

/// The three companion names of one packet.
struct CompanionNames {
  std::string reply;
  std::string hold;
  std::string bif;
};
/// Reply and hold names follow `rep_extension_only`; the BIF name never does.
CompanionNames CompanionsOf(std::string_view packet_name, bool rep_extension_only);

}  // namespace poread::intake
