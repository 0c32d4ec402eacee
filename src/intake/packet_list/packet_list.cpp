/*
 * Renders the waiting packets and the subdirectories as sorted list lines. BuildPacketList reads
 * the receipts once, gathers the files that match the patterns, and renders them with PacketLine
 * only after the longest name is known, because the name column has one width for the whole list.
 * PacketLine joins the packet's own facts with those of its reply, hold and BIF files.
 * SortPacketList then sets the final order, so the order of gathering does not show.
 */
#include "intake/packet_list/packet_list.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "intake/archives/archiver_table.h"
#include "intake/packet_list/bbs_info.h"
#include "intake/packet_list/file_facts.h"
#include "intake/packet_list/packet_names.h"
#include "intake/packet_list/receipt_list.h"
#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"
#include "platform/text/text.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;

constexpr int kListDateStyle = 3;
constexpr int kReceiptDateStyle = 12;

// Gives exactly `width` characters: a short name is padded, a long one loses its end to "~". With
// width 12, a 15-character name shows its first 11 characters and "~". The width must be at least
// 1.
std::string ShownName(const std::string& name, std::size_t width) {
  if (name.size() <= width) return name + std::string(width - name.size(), ' ');
  return name.substr(0, width - 1) + "~";
}

// Appends the columns from left to right, so an optional part may be added only after the fixed
// ones before it.
std::string PacketLine(const PacketListRequest& request, const std::vector<Receipt>& receipts,
                       const pf::DirEntry& packet, std::size_t name_width) {
  const CompanionNames names = CompanionsOf(packet.name, request.rep_extension_only);
  std::string line = ShownName(packet.name, name_width) + " " +
                     pf::DateText(packet.packed_time, kListDateStyle) + SizeText(packet.size);

  // A packet that cannot be read stays in the list and says why.
  if (::access((request.packet_dir + packet.name).c_str(), R_OK) != 0) {
    line += "  CANNOT READ: " + std::string(std::strerror(errno));
    // Resizing both pads and cuts, so a long system message cannot widen the list.
    line.resize(kPacketLineWidth, ' ');
    return line;
  }
  const std::optional<FileFacts> reply = StatFile(request.reply_dir + names.reply);
  if (!reply) {
    line += "  --- NO REP MAIL ---";
  } else {
    line += "  " + pf::DateText(reply->packed_time, kListDateStyle) + SizeText(reply->size);
    // Receipts are compared with the file name in the path StatFile returned, not with the derived
    // companion name.
    const std::string on_disk = reply->path.filename().string();
    // A matching receipt wins over the age test. Without one, a reply with the same time as the
    // packet counts as new, since only a strictly earlier time gives "OLD?".
    if (IsSent(receipts, on_disk, pf::DateText(reply->packed_time, kReceiptDateStyle))) {
      line += " SENT";
    } else if (reply->packed_time < packet.packed_time) {
      line += " OLD?";
    } else {
      line += " NEW?";
    }
  }
  if (StatFile(request.reply_dir + names.hold)) line += " HM";

  const BbsInfoRead bif = RefreshBbsStatistics(request.packet_dir + names.bif, packet.packed_time);
  // A total of 0 would leave nothing to take a percentage of, so the column stays blank.
  if (bif.ok() && bif.record.TotalMessages > 0) {
    char percent[8];
    std::snprintf(percent, sizeof percent, " %3d%%",
                  ReadPercent(bif.record.ReadMessages, bif.record.TotalMessages));
    // Pads to column 71 so that the percentage fills columns 72 to 76. The widest name column just
    // fits: 18 + 1 + 16 + 5 for the packet, 23 for the reply, 5 for its state and 3 for " HM" make
    // 71.
    line.resize(kPacketLineWidth - 5, ' ');
    line += percent;
  }
  line.resize(kPacketLineWidth, ' ');
  return line;
}

}  // namespace

// Measures the stored disk names, not the shown lines, so it arrives at the width BuildPacketList
// used. Directory names do not count, and a list without packets gives the minimum.
std::size_t PacketNameWidth(const std::vector<PacketListEntry>& list) {
  std::size_t longest = 0;
  for (const PacketListEntry& entry : list) {
    if (entry.kind == PacketEntryKind::kPacket) longest = std::max(longest, entry.name.size());
  }
  return std::clamp(longest, kPacketNameWidth, kMaxPacketNameWidth);
}

// Tries the units from small to large, and each later test relies on the earlier ones having
// failed.
std::string SizeText(std::uint64_t size) {
  // Four places at most, so that a blank always parts the size from the date before it.
  const auto places = [](std::uint64_t value, char unit) {
    char text[32];
    std::snprintf(text, sizeof text, "%4llu%c", static_cast<unsigned long long>(value), unit);
    return std::string(text);
  };
  // Adding half a unit before dividing rounds to the nearest: 499 bytes give 0 and show as "
  // 499B", while 500 give 1 and show as "   1K".
  const std::uint64_t kilo = (size + 500) / 1000;
  if (kilo == 0) return places(size, 'B');
  if (kilo < 1000) return places(kilo, 'K');
  // 999,500 bytes round to 1000K and come here: (999,500 + 50,000) / 100,000 is 10 tenths, shown
  // as " 1.0M".
  const std::uint64_t tenths = (size + 50000) / 100000;  // of a million bytes
  // 9,949,999 bytes are 99 tenths and show as " 9.9M"; one byte more makes 100 tenths and falls
  // through to "  10M", which keeps the width at five.
  if (tenths < 100) {
    return " " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "M";
  }
  const std::uint64_t mega = (size + 500000) / 1000000;
  if (mega < 1000) return places(mega, 'M');
  return places((size + 500000000) / 1000000000, 'G');
}

std::vector<std::string> SpecPatterns(std::string_view spec) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < spec.size()) {
    while (pos < spec.size() && (spec[pos] == ' ' || spec[pos] == '\t')) ++pos;
    std::size_t end = pos;
    while (end < spec.size() && spec[end] != ' ' && spec[end] != '\t') ++end;
    // Blanks at the end of the text leave an empty word here, which is dropped. A blank
    // specification therefore gives an empty vector, which BuildPacketList tests for.
    if (end > pos) words.emplace_back(spec.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// Compares kind first, then the date if asked for, then the name. The sort is stable, so entries
// that compare equal keep their earlier order.
void SortPacketList(std::vector<PacketListEntry>& list, PacketSort order) {
  std::stable_sort(list.begin(), list.end(),
                   [order](const PacketListEntry& a, const PacketListEntry& b) {
                     if (a.kind != b.kind) return a.kind == PacketEntryKind::kPacket;
                     // Packed DOS times hold the year in the highest bits, so comparing them as
                     // plain numbers gives time order. Equal times fall through to the name.
                     if (a.kind == PacketEntryKind::kPacket && order == PacketSort::kDate &&
                         a.packed_time != b.packed_time) {
                       return a.packed_time < b.packed_time;
                     }
                     return pf::AsciiNameLess(a.name, b.name);
                   });
}

std::vector<PacketListEntry> BuildPacketList(const PacketListRequest& request, PacketSort order) {
  std::vector<PacketListEntry> list;
  const std::vector<Receipt> receipts = ReadReceipts(request.packet_dir);
  std::string spec = request.spec;
  // A specification of blanks alone counts as empty and takes the default too.
  if (SpecPatterns(spec).empty()) spec = std::string(kDefaultSearchSpec);

  std::set<std::string> listed;
  std::vector<pf::DirEntry> packets;
  for (const std::string& pattern : SpecPatterns(spec)) {
    for (const pf::DirEntry& file : pf::FindFiles(request.packet_dir, pattern)) {
      // Patterns can overlap, so a name is taken once. It is noted before the file check, and a
      // file refused under one pattern is not identified again under the next.
      if (!listed.insert(file.name).second) continue;
      // An unreadable file cannot be identified, so it skips the check and reaches PacketLine,
      // which shows the reason.
      const bool readable = ::access((request.packet_dir + file.name).c_str(), R_OK) == 0;
      if (request.file_check && readable) {
        if (request.archivers == nullptr) continue;
        // A result of 0 or less means that no archiver definition was recognised.
        if (request.archivers->Identify(request.packet_dir + file.name, request.internal_zip) <=
            0) {
          continue;
        }
      }
      packets.push_back(file);
    }
  }
  // Measured after the check, so names that were dropped do not widen the column.
  std::size_t longest = 0;
  for (const pf::DirEntry& file : packets) longest = std::max(longest, file.name.size());
  const std::size_t name_width = std::clamp(longest, kPacketNameWidth, kMaxPacketNameWidth);
  for (const pf::DirEntry& file : packets) {
    list.push_back(PacketListEntry{PacketEntryKind::kPacket,
                                   PacketLine(request, receipts, file, name_width), file.name,
                                   file.packed_time});
  }

  if (request.add_directories) {
    // The root directory has no parent to move to, so it gets no ".." entry.
    if (pf::DirectoryExists(request.packet_dir) && request.packet_dir != "/") {
      list.push_back(PacketListEntry{PacketEntryKind::kDirectory,
                                     std::string(kDirectoryPrefix) + "..", "..", 0});
    }
    for (const pf::DirEntry& dir : pf::FindFiles(request.packet_dir, "*.*", true)) {
      // The search also returns plain files, hence the attribute test. Skipping names with a
      // leading dot drops hidden directories and keeps ".." from being listed twice.
      if ((dir.attributes & pf::kAttrDirectory) == 0 || dir.name.front() == '.') continue;
      list.push_back(PacketListEntry{PacketEntryKind::kDirectory,
                                     std::string(kDirectoryPrefix) + dir.name, dir.name,
                                     dir.packed_time});
    }
  }
  SortPacketList(list, order);
  return list;
}

}  // namespace poread::intake
