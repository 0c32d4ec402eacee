/*
 * Turns the door's text file about a packet into attribute bits on the conference table. Bytes are
 * cut into lines, each line yields an alias or a conference number with its letters, and the
 * letters are looked up in one table of bits. Reading and applying are separate steps: the parsed
 * result touches no conference until it is applied, so the conference table must be filled first.
 */
#include "intake/qwk/toreader_ext.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "store/messages/message_header.h"
#include "store/messages/packet_description.h"

namespace poread::intake {
namespace {

constexpr std::size_t kLineCapacity = 255;
// TOREADER.EXT is a line per conference; a file far larger than any door writes is read
// only in part.
constexpr std::size_t kFileLimit = 4 * 1024 * 1024;

// The letters that describe a conference, and what each gives it.
struct AreaFlag {
  char letter;
  std::uint16_t AN;
  std::uint16_t PA;
  std::uint8_t PF;
  std::uint8_t PacketAttr;
  bool forced;
};
constexpr std::array<AreaFlag, 13> kAreaFlags{{
    {'R', store::anPrivateOnly | store::anPublicOnly, 0, 0, 0, false},
    {'P', store::anPrivateOnly, 0, 0, 0, false},
    {'O', store::anPublicOnly, 0, 0, 0, false},
    {'N', store::anNet, 0, 0, store::paNetmailArea, false},
    {'E', store::anEcho, 0, 0, 0, false},
    {'Q', store::anEcho, 0, 0, 0, false},
    {'I', 0, 0, store::pfInternet, 0, false},
    {'U', 0, 0, store::pfUsenet, 0, false},
    {'H', 0, store::paAlias, 0, 0, false},
    {'A', store::anAlias, store::paEditable, 0, 0, false},
    {'&', 0, 0, store::pfFileEnclosures, 0, false},
    {'F', 0, 0, 0, 0, true},
    {'X', 0, 0, 0, 0, false},
}};

// Takes the next word off the front of `rest`, which keeps what follows it: "AREA 12 RN" gives
// "AREA" and leaves " 12 RN". At the end of the line the word is empty. The word is a view into
// the line, so it must be copied to outlive it.
std::string_view NextWord(std::string_view& rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

void ReadLine(std::string_view line, ToReaderExt& ext) {
  std::string_view rest = line;
  const std::string_view id = NextWord(rest);
  if (platform::AsciiEqualNoCase(id, "ALIAS")) {
    // The alias is the whole rest of the line, so it may contain blanks; a later ALIAS line
    // replaces an earlier one.
    const std::string_view alias = platform::TrimBlanksAndTabs(rest);
    ext.alias = std::string(alias.substr(0, std::min(alias.size(), store::kAliasCapacity)));
  } else if (platform::AsciiEqualNoCase(id, "AREA")) {
    const auto number = store::DecimalValue(NextWord(rest));
    // Conference numbers are unsigned 16-bit here, so 40000 is accepted and 70000 drops the line.
    if (!number || *number < 0 || *number > 0xFFFF) return;
    ext.areas.push_back(ToReaderArea{*number, std::string(NextWord(rest))});
  }
}

}  // namespace

ToReaderExt ParseToReaderExt(std::span<const std::uint8_t> bytes) {
  ToReaderExt ext;
  std::string line;
  auto finish = [&ext, &line] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ReadLine(line, ext);
    line.clear();
  };
  for (const std::uint8_t b : bytes) {
    if (b == '\n') {
      finish();
    } else if (line.size() < kLineCapacity) {
      // Characters past the capacity are dropped up to the next LF, so an overlong line never
      // spills into a second one.
      line.push_back(static_cast<char>(b));
    }
  }
  // The last line may lack its LF.
  if (!line.empty()) finish();
  return ext;
}

ToReaderExt ReadToReaderExt(const std::string& work_dir) {
  const auto path = platform::FindNoCase(work_dir.empty() ? "." : work_dir, kToReaderExtName);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  char c = 0;
  while (bytes.size() < kFileLimit && in.get(c)) bytes.push_back(static_cast<std::uint8_t>(c));
  ToReaderExt ext = ParseToReaderExt(bytes);
  // Set as soon as the file is found, even when no line of it was understood.
  ext.present = true;
  return ext;
}

AreaAttributes AttributesOf(std::string_view flags) {
  AreaAttributes a;
  for (const char c : flags) {
    const auto* row = std::find_if(kAreaFlags.begin(), kAreaFlags.end(),
                                   [c](const AreaFlag& f) { return f.letter == c; });
    if (row == kAreaFlags.end()) continue;  // subscription, door and unknown letters
    a.AN |= row->AN;
    a.PA |= row->PA;
    a.PF |= row->PF;
    a.PacketAttr |= row->PacketAttr;
    a.forced = a.forced || row->forced;
  }
  return a;
}

std::int32_t ApplyAreaFlags(const ToReaderExt& ext, store::ConferenceTable& table) {
  std::unordered_map<std::int32_t, std::int32_t> position;
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
    // The cast lets numbers above 32767 match: 40000 held in signed 16 bits is -25536, and becomes
    // 40000 again. When a number occurs twice, the first record keeps it.
    position.try_emplace(static_cast<std::uint16_t>(table.at(i).ConfNumber), i);
  }
  std::int32_t found = 0;
  for (const ToReaderArea& area : ext.areas) {
    const auto it = position.find(area.conference);
    if (it == position.end()) continue;
    store::ConferenceRec rec;
    table.Get(it->second, rec);
    const AreaAttributes a = AttributesOf(area.flags);
    rec.AN |= a.AN;
    rec.PA |= a.PA;
    rec.PF |= a.PF;
    rec.PacketAttr |= a.PacketAttr;
    if (a.forced) rec.ExtraText = std::string(kForcedAreaText);
    table.Put(it->second, rec);
    // Counts matching AREA lines, so a conference listed twice counts twice.
    ++found;
  }
  return found;
}

}  // namespace poread::intake
