#pragma once
// The list of waiting packets: one line per packet file with the state of its reply, plus
// the subdirectories of the packet directory to move to.
//
// A packet line is 76 characters, aligned with the list header (language text 161):
//
//   columns  content
//    1-12    packet file name, padded (a longer name shows its first 11 characters and "~")
//   14-29    packet date and time (date style 3, "mm/dd/yy hh:miam")
//   30-34    packet size ("12K", "512B", "4.5M", right-aligned; see SizeText)
// The name column grows to the longest packet name, up to kMaxPacketNameWidth characters
// (the line still has room for every column); the columns after it move right by as much
// (PacketNameWidth), and so does the header.
//   then either "  --- NO REP MAIL ---" (no reply file in the reply directory), or
//   35-36    two blanks
//   37-52    reply date and time (style 3)
//   53-57    reply size
//   58-62    " SENT" (a receipt names the reply with its present time, style 12),
//            " OLD?" (the reply is older than the packet) or " NEW?"
//   then     " HM" when the hold file exists in the reply directory
//   72-76    " " + read percentage in three places + "%", when the packet's BIF file can
//            be read and counts messages
//
// A directory entry reads "[DIRECTORY] " + its name (".." included, hidden ones left
// out); there are no drive entries on this system. Every list entry keeps the file name
// as its key and the packed DOS date-time of the file for sorting.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace poread::intake {

class ArchiverTable;

/// The specification used when none is given.
inline constexpr std::string_view kDefaultSearchSpec = "*.O?? *.Q??";
/// Width of a list line.
inline constexpr std::size_t kPacketLineWidth = 76;
/// Width of the name column: at least kPacketNameWidth, at most kMaxPacketNameWidth.
inline constexpr std::size_t kPacketNameWidth = 12;
inline constexpr std::size_t kMaxPacketNameWidth = 18;
/// Prefix of a directory entry.
inline constexpr std::string_view kDirectoryPrefix = "[DIRECTORY] ";

enum class PacketEntryKind : std::uint8_t { kPacket, kDirectory };
enum class PacketSort : std::uint8_t { kName, kDate };

struct PacketListEntry {
  PacketEntryKind kind = PacketEntryKind::kPacket;
  std::string line;               ///< what the list shows
  std::string name;               ///< the file (or directory) name on disk
  std::uint32_t packed_time = 0;  ///< DOS date-time of the file, for sorting by date
};

/// What to list and how.
struct PacketListRequest {
  std::string spec;                 ///< blank-separated patterns; empty = kDefaultSearchSpec
  std::string packet_dir;           ///< where packets are looked for (trailing "/")
  std::string reply_dir;            ///< where replies and hold files are looked for (trailing "/")
  bool rep_extension_only = false;  ///< "Use REP Extension Only   : "
  /// "Packet List File Check:": keep only files the archiver table identifies.
  bool file_check = false;
  bool internal_zip = false;  ///< "Use Internal Zipper   :", for the check
  /// Add the subdirectories ("Add Drives/Dirs to Loader: " and no -L).
  bool add_directories = false;
  const ArchiverTable* archivers = nullptr;  ///< needed for the file check
};

/// Builds the list: the receipt list is read afresh, every pattern is searched in turn
/// (each file listed once), the BIF statistics of packets newer than their BIF file are
/// refreshed (bbs_info.h), and the list is sorted. A directory that cannot be read gives
/// an empty list. Packets come first, directories after them in name order.
std::vector<PacketListEntry> BuildPacketList(const PacketListRequest& request, PacketSort order);

/// Sorts packets by name (without regard to case) or by date (oldest first, then name);
/// directory entries stay after the packets, in name order.
void SortPacketList(std::vector<PacketListEntry>& list, PacketSort order);

/// The width of the list's name column: its longest packet name within kPacketNameWidth
/// and kMaxPacketNameWidth.
std::size_t PacketNameWidth(const std::vector<PacketListEntry>& list);

/// A file size in 5 characters, the first always a blank: the size in thousands of bytes,
/// rounded, with "K"; when that is 0, the bytes with "B"; from 1,000K on, millions of
/// bytes with "M" (one decimal below 10M), and from 1000M on thousands of millions with
/// "G".
std::string SizeText(std::uint64_t size);

/// The blank-separated words of a specification.
std::vector<std::string> SpecPatterns(std::string_view spec);

}  // namespace poread::intake
