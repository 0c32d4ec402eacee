/*
 * Finds the network addresses a compiled nodelist holds for a person's name and lets the user take
 * one. The name is rearranged and hashed, the top four bits of the hash pick a starting record
 * through the index, and a forward scan from there collects the records with an equal hash. The
 * scan is shared by a search over bytes in memory and one over the open data file; they differ
 * only in how a record is fetched. The lookup turns the matches into text lines and cuts the
 * address back out of the chosen line, so the line layout and that cut must change together.
 */
#include "store/nodelist/nodelist.h"

#include <array>
#include <fstream>
#include <optional>

#include "platform/data/byte_io.h"
#include "platform/data/crc.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"

namespace poread::store {
namespace {

// A minimum, not a limit: the longest address, "65535:65535/65535.65535", has 23 characters and
// stays whole.
constexpr std::size_t kAddressColumnWidth = 20;

// The reads advance through the 14 bytes, so their order is the record layout and must mirror
// EncodeNodelistEntry.
NodelistEntry DecodeEntry(std::span<const std::uint8_t> bytes) {
  platform::ByteReader r(bytes);
  NodelistEntry e;
  e.zone = r.U16();
  e.net = r.U16();
  e.node = r.U16();
  e.point = r.U16();
  e.cost = r.I16();
  e.hash = r.I32();
  return e;
}

// The shift is done unsigned so that a negative hash gives a key of 8 to 15: -1 gives 15, where a
// signed shift would keep the sign.
int KeyOf(std::int32_t hash) {
  return static_cast<int>(static_cast<std::uint32_t>(hash) >> 28);
}

// The .dat record number the index gives for the key of `hash`, if it lists the key.
std::optional<std::int64_t> StartRecord(std::span<const std::uint8_t> index, std::int32_t hash) {
  const int key = KeyOf(hash);
  // The bound leaves out a short last record: of 12 index bytes, two records are read and the last
  // 2 bytes ignored.
  for (std::size_t at = 0; at + kNodelistIndexRecordSize <= index.size();
       at += kNodelistIndexRecordSize) {
    platform::ByteReader r(index.subspan(at, kNodelistIndexRecordSize));
    const std::uint8_t record_key = r.U8();
    const std::int32_t first = r.I32();
    if (record_key == key) {
      // The first index record with the key decides; a negative number there ends the search
      // instead of trying later ones.
      if (first < 0) return std::nullopt;
      return first;
    }
  }
  return std::nullopt;
}

// Reads records from `start` through `read` (false at the end) while their hash is not
// above `hash`; the records with an equal hash are the matches.
template <typename ReadRecord>
std::vector<NodelistEntry> Scan(std::int64_t start, std::int32_t hash, ReadRecord read) {
  std::vector<NodelistEntry> matches;
  std::array<std::uint8_t, kNodelistRecordSize> record{};
  // The index leads only to the first record of the key, so smaller hashes may come first and are
  // passed over. A start beyond the data ends at once, because `read` fails.
  for (std::int64_t n = start; read(n, record); ++n) {
    const NodelistEntry entry = DecodeEntry(record);
    // The comparison is signed, as the sort order of the file is; comparing unsigned would stop
    // too early or too late around negative hashes.
    if (entry.hash > hash) break;
    if (entry.hash == hash) {
      matches.push_back(entry);
    } else if (!matches.empty()) {
      // Reached only when a smaller hash follows a match, which sorted records never show; the
      // matches so far are kept.
      break;
    }
  }
  return matches;
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty vector, not nullopt, so it still counts as opened and leads to
  // "no match".
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string NodelistName(std::string_view name) {
  const std::string trimmed(platform::TrimBlanks(name));
  const std::size_t blank = trimmed.find(' ');
  std::string result;
  if (blank == std::string::npos) {
    result = trimmed.substr(0, kNodelistFirstWordCapacity);
  } else {
    // Only the first word is cut here; the words after it keep their full length.
    const std::string first = trimmed.substr(0, std::min(blank, kNodelistFirstWordCapacity));
    result = std::string(platform::TrimBlanks(std::string_view(trimmed).substr(blank + 1))) + ", " +
             first;
  }
  bool word_start = true;
  for (char& c : result) {
    // The nodelist compiler hashes names cased by ASCII rules only.
    c = word_start ? platform::AsciiUpper(c) : platform::AsciiLower(c);
    // Only a blank or "-" starts a new word, so "sean o'neil" becomes "O'neil, Sean". The blank
    // after the inserted comma gives the first name its capital.
    word_start = c == ' ' || c == '-';
  }
  return result;
}

// The register is reinterpreted as signed to match the stored hashes: 0xFFFFFFFF becomes -1.
std::int32_t NodelistHash(std::string_view name) {
  return static_cast<std::int32_t>(platform::Crc32Register(NodelistName(name)));
}

std::vector<std::uint8_t> EncodeNodelistEntry(const NodelistEntry& entry) {
  std::vector<std::uint8_t> out;
  platform::ByteWriter w(out);
  w.U16(entry.zone);
  w.U16(entry.net);
  w.U16(entry.node);
  w.U16(entry.point);
  w.I16(entry.cost);
  // Written unsigned, the hash has the same four bytes that DecodeEntry reads back as signed.
  w.U32(static_cast<std::uint32_t>(entry.hash));
  return out;
}

std::string NodelistLine(const NodelistEntry& entry) {
  std::string address = std::to_string(entry.zone) + ":" + std::to_string(entry.net) + "/" +
                        std::to_string(entry.node);
  if (entry.point != 0) address += "." + std::to_string(entry.point);
  // resize would also shorten, so the size test keeps longer addresses from being cut.
  if (address.size() < kAddressColumnWidth) address.resize(kAddressColumnWidth, ' ');
  return address + "  cost = " + std::to_string(entry.cost);
}

std::vector<NodelistEntry> SearchNodelistBytes(std::span<const std::uint8_t> data,
                                               std::span<const std::uint8_t> index,
                                               std::int32_t hash) {
  const std::optional<std::int64_t> start = StartRecord(index, hash);
  if (!start) return {};
  return Scan(*start, hash, [data](std::int64_t n, std::span<std::uint8_t> record) {
    // StartRecord never yields a negative number, so the cast keeps the value, and 64 bits hold
    // the product. With 30 bytes of data, record 2 would end at byte 42, so the scan stops after
    // records 0 and 1.
    const std::uint64_t at = static_cast<std::uint64_t>(n) * kNodelistRecordSize;
    if (at + kNodelistRecordSize > data.size()) return false;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), kNodelistRecordSize,
                record.begin());
    return true;
  });
}

NodelistSearch SearchNodelist(const std::filesystem::path& dir, std::string_view name) {
  NodelistSearch search;
  const auto data_file = platform::FindNoCase(dir, kNodelistDataName);
  const auto index_file = platform::FindNoCase(dir, kNodelistIndexName);
  if (!data_file || !index_file) return search;
  std::ifstream data(*data_file, std::ios::binary);
  const std::optional<std::vector<std::uint8_t>> index = ReadWhole(*index_file);
  if (!data || !index) return search;
  // Set before the search, so that a name without matches can be told from files that could not be
  // opened.
  search.files_open = true;
  const std::int32_t hash = NodelistHash(name);
  const std::optional<std::int64_t> start = StartRecord(*index, hash);
  if (!start) return search;
  search.matches = Scan(*start, hash, [&data](std::int64_t n, std::span<std::uint8_t> record) {
    data.clear();
    data.seekg(static_cast<std::streamoff>(n) * static_cast<std::streamoff>(kNodelistRecordSize));
    data.read(reinterpret_cast<char*>(record.data()),
              static_cast<std::streamsize>(kNodelistRecordSize));
    // A count below 14 means a short last record or a position past the end; both end the scan.
    return data.gcount() == static_cast<std::streamsize>(kNodelistRecordSize);
  });
  return search;
}

NodelistChoice NodelistLookup(platform::Kit& kit, const session::LanguageTable& language,
                              const platform::PickColours& colours,
                              const std::filesystem::path& dir, std::string_view title,
                              std::string_view name) {
  // The cut comes before the name is rearranged, so an overlong name loses the end of its last
  // word, not of its first.
  const std::string_view looked_up = name.substr(0, kNodelistNameCapacity);
  const NodelistSearch search = SearchNodelist(dir, looked_up);
  NodelistChoice choice;
  if (!search.files_open) {
    platform::TimedNotice(kit, language.Fetch(session::text::kNodelistMissing));
    return choice;
  }
  if (search.matches.empty()) {
    platform::TimedNotice(kit, language.Format(session::text::kNodelistNoMatch, looked_up));
    return choice;
  }
  std::vector<std::string> lines;
  for (const NodelistEntry& entry : search.matches) lines.push_back(NodelistLine(entry));
  int chosen = 1;
  if (lines.size() > 1) {
    platform::PickListSpec spec;
    spec.count = static_cast<std::int32_t>(lines.size());
    spec.item_text = [&lines](std::int32_t i) { return lines[static_cast<std::size_t>(i - 1)]; };
    spec.col = kNodelistListColumn;
    spec.height = kNodelistListHeight;
    const int height = std::min<int>(kNodelistListHeight, spec.count) + 2;
    // Keeps the list on the screen. With 25 rows and 3 matches the height is 5 and row 20 stands
    // (the limit is 21); with 10 or more it is 12 and the list moves up to row 14.
    spec.row = std::min(kNodelistListRow, kit.screen().Rows() - height + 1);
    spec.title = std::string(title);
    platform::PickPosition position;
    const platform::PickResult result = platform::RunPickList(kit, spec, colours, position);
    if (result.outcome != platform::PickOutcome::kChosen) return choice;
    chosen = result.index;
  }
  const std::string& line = lines[static_cast<std::size_t>(chosen - 1)];
  choice.result = chosen;
  // NodelistLine puts blanks after every address, so the first blank ends it and neither padding
  // nor cost gets into the result.
  choice.address = line.substr(0, std::min(line.find(' '), kNodelistAddressCapacity));
  return choice;
}

}  // namespace poread::store
