#pragma once
// The own family's keyword control file PCONTROL.DAT with its CRC file PCRC.DAT, and the
// DOOR.ID file of QWK packets.
//
// PCONTROL.DAT is text, one keyword a line: the first word (upper-cased) is the keyword,
// the rest of the line, trimmed, its value, kept as typed (so "FORWARD yes" forbids
// forwarding: only "YES" and "TRUE" allow it). Empty lines and lines starting with "!",
// "#", "$", ":" or ";" are comments; unknown keywords are passed over. Lines end in CR LF,
// LF or CR and hold at most 255 characters (the rest of a longer line is dropped).
//
// A conference is a block: "FORUM <number> <title>", then NETWORK, ECHOTAG, MODERATOR and
// ATTRIBUTE lines, then "ENDFORUM" (any case). A block ends at ENDFORUM, at the end of the
// file, or at the next FORUM line, so a block whose ENDFORUM is missing never swallows the
// conferences after it. Conferences are kept only once TOTALAREAS has given the size of
// the table, and no more than that many; each gets CounterSlot = its position + 2.
//
// PCRC.DAT holds one little-endian 32-bit value: the reflected CRC-32 (polynomial
// 0xEDB88320, start value 0xFFFFFFFF) of the whole of PCONTROL.DAT, without the final
// inversion of the usual CRC-32. A mismatch means the control file is not to be read.
//
// DOOR.ID is text; lines are matched case-sensitively by their start: DOOR, VERSION,
// SYSTEM, CONTROLTYPE and MIXEDCASE, values after the first "=" with leading blanks
// removed. Every CONTROLTYPE value is kept (the door's commands the reply may carry), and
// "MIXEDCASE = YES" (any case) tells that the door takes names and subjects in mixed case.
//
// Parsers read bytes only; the file helpers find the files without regard to case.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/conferences/conference_table.h"
#include "store/messages/packet_description.h"

namespace poread::intake {

inline constexpr const char* kPcontrolName = "PCONTROL.DAT";
inline constexpr const char* kPcrcName = "PCRC.DAT";
inline constexpr const char* kDoorIdName = "DOOR.ID";

/// The CRC of PCONTROL.DAT as PCRC.DAT holds it.
std::uint32_t PcontrolCrc(std::span<const std::uint8_t> bytes);

/// Title tagging for conference titles, or empty to keep titles as they are.
using TitleTagger = std::function<std::string(std::string_view title)>;

/// What reading PCONTROL.DAT gave besides the description.
struct PcontrolResult {
  /// The file was read to its end (false when TOTALAREAS asked for a table that cannot
  /// be made: reading stopped there).
  bool complete = false;
  /// The conference table's size as TOTALAREAS gave it (-1: no TOTALAREAS line).
  std::int32_t total_areas = -1;
  /// The conferences, in file order; CounterSlot = position + 2.
  std::vector<store::ConferenceRec> conferences;
  /// Lines whose keyword is unknown (passed over).
  std::int32_t unknown_keywords = 0;
  /// Blocks ended by the end of the file or by the next FORUM line.
  std::int32_t unterminated_blocks = 0;
  /// Blocks passed over: their number is not a conference number, or no table existed.
  std::int32_t dropped_blocks = 0;
};

/// Reads PCONTROL.DAT into `description` (PacketType, ReplyFormat, FaxConference and
/// NetmailConference included). The moderator of a block defaults to the sysop name.
PcontrolResult ParsePcontrol(std::span<const std::uint8_t> bytes,
                             store::PacketDescription& description,
                             const TitleTagger& tag_title = {});

/// Whether PCONTROL.DAT of `work_dir` may be read: true when PCRC.DAT is absent or holds
/// the CRC of `pcontrol` (a PCRC.DAT shorter than 4 bytes never matches).
bool PcrcMatches(const std::filesystem::path& work_dir, std::span<const std::uint8_t> pcontrol);

/// Reads DOOR.ID into `description`: door ID, door version and BBS ID start as "UNKNOWN";
/// "DOOR" sets the door ID (20) and, when the line holds "CALDIN_PONDRA", allows offline
/// configuration; "VERSION" the door version (10); "SYSTEM" the BBS ID (25);
/// "CONTROLTYPE" with "CP_FREQ" or "CP_FUPLOAD" the file-request or upload limit from
/// the number in the 5 characters after the word.
void ParseDoorId(std::span<const std::uint8_t> bytes, store::PacketDescription& description);
/// Reads DOOR.ID of `work_dir` when it exists; otherwise only the "UNKNOWN" defaults are
/// set. Returns whether the file was read.
bool ReadDoorId(const std::filesystem::path& work_dir, store::PacketDescription& description);

/// The bytes of a file (any letter case) of `dir`, at most `limit` bytes; nothing when
/// the file is missing or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& dir,
                                                       std::string_view name,
                                                       std::uint64_t limit = UINT32_MAX);

/// The lines of a text: CR LF, LF or CR end a line; a Ctrl-Z ends the text; each line is
/// cut to 255 characters.
std::vector<std::string> TextLines(std::span<const std::uint8_t> bytes);

}  // namespace poread::intake
