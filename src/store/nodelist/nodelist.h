#pragma once
// The nodelist lookup: the network addresses a compiled nodelist knows for a person's
// name, offered as a pick list.
//
// Files (read only, made by a separate nodelist compiler) in the "Pondra Nodelist Path"
// directory, names matched without regard to case:
//   ponlv2.dat  14-byte records sorted by hash (as a signed 32-bit number): uint16 zone,
//               uint16 net, uint16 node, uint16 point, int16 cost, int32 name hash;
//   ponlv2.idx  5-byte records: uint8 key (the top four bits of a hash, 0..15), int32
//               number (0-based) of the first .dat record whose hash has that key.
// All numbers little-endian. A short last record is ignored; record numbers that point
// outside the file find nothing.
//
// The name hash: the name in family-name-first form ("JOHN SMITH" is "Smith, John") run
// through the CRC-32 of the ZIP standard with the register starting at all ones and no
// final inversion; the register is the hash.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"
#include "session/services/language_table.h"

namespace poread::store {

inline constexpr std::string_view kNodelistDataName = "ponlv2.dat";
inline constexpr std::string_view kNodelistIndexName = "ponlv2.idx";
inline constexpr std::size_t kNodelistRecordSize = 14;
inline constexpr std::size_t kNodelistIndexRecordSize = 5;
/// What the lookup returns when nothing was chosen.
inline constexpr int kNodelistNothingChosen = 32767;
/// Longest chosen address text and looked-up name.
inline constexpr std::size_t kNodelistAddressCapacity = 50;
inline constexpr std::size_t kNodelistNameCapacity = 35;
/// The first word keeps at most this many characters in the rearranged name.
inline constexpr std::size_t kNodelistFirstWordCapacity = 25;
/// Where the list of several matches shows: column 10, row 20, 10 lines high (moved up
/// when the screen is too short).
inline constexpr int kNodelistListColumn = 10;
inline constexpr int kNodelistListRow = 20;
inline constexpr int kNodelistListHeight = 10;

/// The name in family-name-first form: the first word goes after ", " and the rest comes
/// first ("anne marie-louise dupont" is "Marie-Louise Dupont, Anne"); every letter at the
/// start or after a blank or "-" in capitals, the others in lower case; the first word is
/// cut to 25 characters. Blanks around the name and between its first and second word
/// are dropped; a one-word name stays one word.
std::string NodelistName(std::string_view name);

/// The hash of a name: the CRC-32 register (platform/data/crc.h) over NodelistName(name).
std::int32_t NodelistHash(std::string_view name);

/// One nodelist record.
struct NodelistEntry {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  std::int16_t cost = 0;
  std::int32_t hash = 0;
  friend bool operator==(const NodelistEntry&, const NodelistEntry&) = default;
};

/// The 14 stored bytes of a record (for tests and tools).
std::vector<std::uint8_t> EncodeNodelistEntry(const NodelistEntry& entry);

/// The pick-list line of a match: "zone:net/node" (".point" added when the point is not
/// 0) padded to 20, then "  cost = " and the cost.
std::string NodelistLine(const NodelistEntry& entry);

/// What searching the files found.
struct NodelistSearch {
  bool files_open = false;  ///< both files could be opened
  std::vector<NodelistEntry> matches;
};

/// The records of `dir`'s nodelist whose hash is that of `name`.
NodelistSearch SearchNodelist(const std::filesystem::path& dir, std::string_view name);
/// The same over file images (the bytes of ponlv2.dat and ponlv2.idx).
std::vector<NodelistEntry> SearchNodelistBytes(std::span<const std::uint8_t> data,
                                               std::span<const std::uint8_t> index,
                                               std::int32_t hash);

/// The outcome of a lookup.
struct NodelistChoice {
  int result = kNodelistNothingChosen;  ///< the chosen line (1-based), or 32767
  std::string address;                  ///< the first word of the chosen line, or empty
};

/// `Nodelist lookup`: searches `dir` for `name` (cut to 35). When a file cannot be
/// opened, language text 205 shows as a timed notice; when nothing matches, text 206
/// with "%s" replaced by the name; one match is taken without a list; several are
/// offered in a pick list titled `title`.
NodelistChoice NodelistLookup(platform::Kit& kit, const session::LanguageTable& language,
                              const platform::PickColours& colours,
                              const std::filesystem::path& dir, std::string_view title,
                              std::string_view name);

}  // namespace poread::store
