/*
 * Builds the names of stored messages in the work directory and reads facts back out of them. The
 * directory itself is the only state: the next free number, the conference and the reply count are
 * worked out afresh from file names at each call. A generated name is therefore not reserved, and
 * a caller must write the file before asking for another one.
 */
#include "outbound/replies/reply_files.h"

#include <cstdio>
#include <set>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "store/messages/conf_ext.h"

namespace poread::outbound {
namespace {

namespace pf = platform;

// Directories that match the pattern are dropped, so they neither use up a number nor count as
// replies.
std::vector<std::string> RegularFiles(const std::filesystem::path& dir, std::string_view pattern) {
  std::vector<std::string> names;
  for (const pf::DirEntry& e : pf::FindFiles(dir, pattern)) {
    if ((e.attributes & pf::kAttrDirectory) == 0) names.push_back(e.name);
  }
  return names;
}

}  // namespace

std::string ReplyFileName(std::uint16_t message_number, std::string_view conf_ext) {
  return "!R" + std::to_string(message_number) + "." + std::string(conf_ext);
}

std::string ForeignReplyFileName(std::uint16_t message_number, std::string_view conf_ext) {
  return "!F" + std::to_string(message_number) + "." + std::string(conf_ext);
}

std::string NextNewMessageName(const std::filesystem::path& work_dir, std::string_view conf_ext,
                               bool held) {
  const std::string prefix = held ? "$N" : "!N";
  long largest = 0;
  for (const std::string& name : RegularFiles(work_dir, prefix + "*." + std::string(conf_ext))) {
    const pf::PathParts parts = pf::SplitPath(name);
    long value = 0;
    // Index 2 skips the "!N" or "$N" prefix. Reading stops at the first non-digit or after nine
    // digits, which keeps the value within a 32-bit long. With "!N2.3" and "!N10.3" the result is
    // "!N11.3", because numbers are compared and not text.
    for (std::size_t i = 2; i < parts.name.size(); ++i) {
      const char c = parts.name[i];
      if (c < '0' || c > '9' || value > 99999999) break;
      value = value * 10 + (c - '0');
    }
    largest = std::max(largest, value);
  }
  return prefix + std::to_string(largest + 1) + "." + std::string(conf_ext);
}

std::string NextCarbonCopyName(const std::filesystem::path& work_dir, std::string_view extension) {
  std::set<std::string> used;
  for (const std::string& name : RegularFiles(work_dir, "!C*.*")) {
    // Upper case matches the %04X below, so "!c00af.3" also blocks "!C00AF". The extension is left
    // out of the key.
    used.insert(platform::Upper(pf::SplitPath(name).name));
  }
  for (unsigned n = 0; n <= 0xFFFF; ++n) {
    char base[8];
    std::snprintf(base, sizeof base, "!C%04X", n);
    if (!used.contains(base)) return std::string(base) + "." + std::string(extension);
  }
  return {};
}

std::string HeldFileName(std::string_view stored_name) {
  std::string held(stored_name);
  if (held.empty() || held.front() != kStoredPrefix) return held;
  held.front() = kHeldPrefix;
  // The kind letter F has no held form, so "!F12.3" becomes "$R12.3".
  if (held.size() > 1 && (held[1] == 'F' || held[1] == 'f')) held[1] = 'R';
  return held;
}

bool IsHeldName(std::string_view name) {
  return !name.empty() && name.front() == kHeldPrefix;
}

std::optional<std::int16_t> ConferenceOfName(std::string_view name, bool base36) {
  const pf::PathParts parts = pf::SplitPath(name);
  // The extension includes its dot, so a size below 2 means there is nothing after it.
  if (parts.ext.size() < 2) return std::nullopt;
  const std::string_view ext = std::string_view(parts.ext).substr(1);
  if (base36) {
    if (ext.size() > 3) return std::nullopt;
    for (const char c : ext) {
      const bool digit = c >= '0' && c <= '9';
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!digit && !letter) return std::nullopt;
    }
  } else {
    if (ext.size() > 6) return std::nullopt;
    for (std::size_t i = 0; i < ext.size(); ++i) {
      const char c = ext[i];
      // A minus sign is accepted just in front and not alone. Together with the six-character
      // limit, enough for "-32768", this means std::stol cannot throw.
      if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-' && ext.size() > 1)) return std::nullopt;
    }
    const long value = std::stol(std::string(ext));
    if (value < -32768 || value > 32767) return std::nullopt;
  }
  return store::DecodeConfExt(ext, base36);
}

std::vector<std::string> StoredMessageFiles(const std::filesystem::path& work_dir) {
  std::vector<std::string> names = RegularFiles(work_dir, "!*.*");
  for (std::string& held : RegularFiles(work_dir, "$*.*")) names.push_back(std::move(held));
  return names;
}

// Carbon copies ("!C") are counted too, held "$" files are not.
std::int32_t CountStoredReplies(const std::filesystem::path& work_dir) {
  return static_cast<std::int32_t>(RegularFiles(work_dir, "!*.*").size());
}

}  // namespace poread::outbound
