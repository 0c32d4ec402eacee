/*
 * Derives the reply, hold and BIF file names from a packet's name, and names the packet types for
 * the log. CompanionsOf calls CompanionName once per companion, with a different base extension
 * each time.
 */
#include "intake/packet_list/packet_names.h"

#include "platform/os/dos_files.h"

namespace poread::intake {

std::string_view PacketTypeName(PacketType type) {
  switch (type) {
    case PacketType::kOpp:
      return "OPP";
    case PacketType::kQwk:
      return "QWK";
    case PacketType::kText:
      return "TEXT";
    case PacketType::kMhs:
      return "MHS";
    case PacketType::kBw:
      return "BW";
    case PacketType::kUnknown:
      break;
  }
  return "UNKNOWN";
}

std::string CompanionName(std::string_view packet_name, std::string_view base,
                          bool fixed_extension) {
  const platform::PathParts parts = platform::SplitPath(packet_name);
  std::string ext = parts.ext.empty() ? std::string() : parts.ext.substr(1);
  // The character-by-character way reads the first character of the extension and three of the
  // base, so shorter input takes the base whole.
  if (fixed_extension || ext.empty() || base.size() < 3) {
    ext = std::string(base);
  } else {
    for (char& c : ext) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Kept before the next line overwrites it, since it decides which second and third characters
    // are replaced.
    const char family = ext[0];
    ext[0] = base[0];
    char second = 0;
    char third = 0;
    if (family == 'O') {
      second = 'P';
      third = 'P';
    } else if (family == 'Q') {
      second = 'W';
      third = 'K';
    }
    // BBS.QW5 with base BIF becomes BBS.BI5: "W" matches and turns into "I", while "5" does not
    // match and stays.
    if (second != 0 && ext.size() > 1 && ext[1] == second) ext[1] = base[1];
    if (third != 0 && ext.size() > 2 && ext[2] == third) ext[2] = base[2];
  }
  return parts.dir + parts.name + "." + ext;
}

CompanionNames CompanionsOf(std::string_view packet_name, bool rep_extension_only) {
  return CompanionNames{CompanionName(packet_name, kReplyBase, rep_extension_only),
                        CompanionName(packet_name, kHoldBase, rep_extension_only),
                        CompanionName(packet_name, kBifBase, false)};
}

}  // namespace poread::intake
