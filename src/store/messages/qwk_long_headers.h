#pragma once
// Long header texts of QWK messages from HEADERS.DAT.
//
// A QWK header block holds only 25 characters of To, From and Subject. Some producers
// (Synchronet, ViSiON/3) add HEADERS.DAT to the packet: one section per message, named by
// the hexadecimal byte offset of the message's header block in MESSAGES.DAT ("[80]" is
// block 1), with lines "Key: value" ("Subject: ...", "To: ...", "From: ..."; keys without
// regard to case, other keys ignored). Lines end in CR LF or LF.
//
// The long texts are used only where they agree with the block: a long text replaces the
// block's text only when it begins with it, so a HEADERS.DAT that belongs to other blocks
// never renames a message. Sections whose offset is not a whole block are ignored.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>

#include "store/messages/message_header.h"

namespace poread::store {

inline constexpr const char* kHeadersDatName = "HEADERS.DAT";

/// The long texts of one message; empty when the section does not give them.
struct QwkLongHeader {
  std::string Subject;
  std::string To;
  std::string From;
  friend bool operator==(const QwkLongHeader&, const QwkLongHeader&) = default;
};

class QwkLongHeaders {
 public:
  /// Reads HEADERS.DAT from its bytes. Sections of blocks at or beyond `block_limit` (the
  /// blocks MESSAGES.DAT holds; 0 = no limit) are left out, so the texts kept never
  /// outgrow the packet's messages. Texts keep at most 80 characters.
  static QwkLongHeaders Parse(std::span<const std::uint8_t> bytes, std::int64_t block_limit = 0);
  /// Reads HEADERS.DAT (any letter case) of `work_dir` line by line, as Parse does; empty
  /// when there is none.
  static QwkLongHeaders Load(const std::filesystem::path& work_dir, std::int64_t block_limit = 0);

  /// The texts of the message whose header is block `bundle_pos` (0-based), or null.
  const QwkLongHeader* Find(std::int32_t bundle_pos) const;
  std::size_t size() const { return by_block_.size(); }

  /// Lengthens the To, From and Subject of a header converted from block `bundle_pos`:
  /// each long text (the subject with its first "(R)" made "Re: ", as the block's was)
  /// that begins with the header's text replaces it, cut to the header's capacity.
  void Apply(std::int32_t bundle_pos, MsgHeader& header) const;

 private:
  std::unordered_map<std::int32_t, QwkLongHeader> by_block_;
};

}  // namespace poread::store
