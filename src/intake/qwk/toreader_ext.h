#pragma once
// TOREADER.EXT, the file a QWKE door adds to a QWK packet for the reader: text lines, each
// an identifier and its arguments, separated by blanks (lines end in CR LF or LF, at most
// 255 characters are read of a line):
//   ALIAS <name>                    the user's alias at the BBS
//   AREA <conference> <flags>       what the door says about one conference
// Other identifiers (BULL, ATTACH, FILE, KEYWORD, FILTER, TWIT, ...) are skipped, as are
// AREA lines without a conference number.
//
// AREA flags are single letters, case-sensitive; unknown letters are ignored. The letters
// that describe the conference become its attributes (ConferenceRec):
//   R  read-only (no posting at all)       AN PRIVATE ONLY + PUBLIC ONLY (READ ONLY)
//   P  private mail only                   AN PRIVATE ONLY
//   O  public mail only                    AN PUBLIC ONLY
//   X  private or public                   (nothing: the default)
//   N  netmail area                        AN NET, PacketAttr netmail
//   E  echomail area, Q  QWK-networked     AN ECHO
//   I  internet area                       PF INTERNET
//   U  newsgroup area                      PF USENET
//   H  handles only                        PA the sender is the alias
//   A  any name in From (pick-an-alias)    PA the sender name may be edited, AN ALIAS
//   &  file attaches allowed               PF FILEENCL
//   F  forced to be read                   the conference's extra text "Forced"
// The subscription letters (a all, p personal, g personal and ALL) and the door's own
// (w, k, f, B, Z, L) describe no attribute of the conference.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/conferences/conference_table.h"

namespace poread::intake {

inline constexpr const char* kToReaderExtName = "TOREADER.EXT";
/// The extra text of a conference the door forces to be read.
inline constexpr std::string_view kForcedAreaText = "Forced";

/// One AREA line.
struct ToReaderArea {
  std::int32_t conference = 0;
  std::string flags;  ///< the letters as written
  friend bool operator==(const ToReaderArea&, const ToReaderArea&) = default;
};

/// What TOREADER.EXT says.
struct ToReaderExt {
  bool present = false;  ///< the packet has the file: its door speaks QWKE
  std::string alias;     ///< at most 35 characters; empty when not given
  std::vector<ToReaderArea> areas;
  friend bool operator==(const ToReaderExt&, const ToReaderExt&) = default;
};

/// Reads TOREADER.EXT from its bytes. Never fails: what cannot be read is left out.
ToReaderExt ParseToReaderExt(std::span<const std::uint8_t> bytes);
/// Reads TOREADER.EXT (any letter case) of `work_dir`; empty when there is none.
ToReaderExt ReadToReaderExt(const std::string& work_dir);

/// The attribute bits of a flag text.
struct AreaAttributes {
  std::uint16_t AN = 0;
  std::uint16_t PA = 0;
  std::uint8_t PF = 0;
  std::uint8_t PacketAttr = 0;
  bool forced = false;
  friend bool operator==(const AreaAttributes&, const AreaAttributes&) = default;
};
AreaAttributes AttributesOf(std::string_view flags);

/// Adds the attributes of every AREA line to the conference of that number in `table`
/// (ORed into AN, PA, PF and PacketAttr; "Forced" as extra text). Returns how many
/// conferences were found.
std::int32_t ApplyAreaFlags(const ToReaderExt& ext, store::ConferenceTable& table);

}  // namespace poread::intake
