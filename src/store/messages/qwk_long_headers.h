#pragma once
// What HEADERS.DAT tells about the messages of a QWK packet.
//
// A QWK header block holds only 25 characters of To, From and Subject. Some producers
// (Synchronet, ViSiON/3) add HEADERS.DAT to the packet: one section per message, named by
// the byte offset of the message's header block in MESSAGES.DAT, with lines "Key: value"
// or "Key = value" (keys without regard to case, blanks around keys and values ignored,
// lines ending in CR LF or LF). Keys read here:
//   Sender (or From), To, Subject   the full texts
//   Message-ID, In-Reply-To         the message's own identifier and the one it answers
//   WhenWritten                     "yyyymmddhhmmss" (a "T" between date and time is
//                                   allowed), then the writer's zone: an offset "+hhmm",
//                                   "-hhmm" or "Z", and/or four hex digits of the
//                                   producer's zone word
//   Utf8                            "true" (or yes, 1): the texts and the message are UTF-8
//   Conference                      the conference number the producer filed it under
// Other keys are ignored. Section names are written in hexadecimal by most producers
// ("[80]" is block 1) and in decimal by some; a file holds one form. The form is taken
// from the names themselves: a name with a hex letter makes the file hexadecimal;
// otherwise the form under which more names are whole blocks within MESSAGES.DAT wins
// (hexadecimal on a tie). Sections whose offset is not a whole block of the packet are
// ignored, as are lines before the first section, lines without a key, keys without a
// value; a section given twice adds its keys to the first, a later value of a key
// replacing an earlier one. Values keep at most kLongValueCapacity bytes.
//
// The texts are used only where they agree with the block: a long text replaces the
// block's text only when it begins with it, so a HEADERS.DAT that belongs to other blocks
// never renames a message. Texts of a section marked UTF-8 are converted to code page 437
// (platform/text/cp437.h) before they are compared and used.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/messages/message_header.h"
#include "store/messages/qwk_text_head.h"

namespace poread::store {

inline constexpr const char* kHeadersDatName = "HEADERS.DAT";
/// The longest value kept (longer ones are cut).
inline constexpr std::size_t kLongValueCapacity = 255;

/// What one section gives; empty texts and zero values when the section does not.
struct QwkLongHeader {
  std::string Subject;
  std::string To;
  std::string From;
  std::string MessageId;  ///< "Message-ID"
  std::string InReplyTo;  ///< "In-Reply-To"
  /// WhenWritten as a packed DOS date and time in the writer's local time (0: none or not
  /// a date the packed form holds).
  std::uint32_t DateWritten = 0;
  /// The writer's zone as WhenWritten gives it ("-0500", "+0100", "Z"; or "0x412C" when
  /// only the producer's zone word is there); empty when none.
  std::string TimeZone;
  bool Utf8 = false;             ///< the section said Utf8 true
  bool Utf8Said = false;         ///< the section said Utf8 at all (true or false)
  std::int32_t Conference = -1;  ///< -1: not given
  friend bool operator==(const QwkLongHeader&, const QwkLongHeader&) = default;
};

class QwkLongHeaders {
 public:
  /// Reads HEADERS.DAT from its bytes. Sections of blocks at or beyond `block_limit` (the
  /// blocks MESSAGES.DAT holds; 0 = no limit) are left out, so the texts kept never
  /// outgrow the packet's messages.
  static QwkLongHeaders Parse(std::span<const std::uint8_t> bytes, std::int64_t block_limit = 0);
  /// Reads HEADERS.DAT (any letter case) of `work_dir`; empty when there is none.
  static QwkLongHeaders Load(const std::filesystem::path& work_dir, std::int64_t block_limit = 0);

  /// The section of the message whose header is block `bundle_pos` (0-based), or null.
  const QwkLongHeader* Find(std::int32_t bundle_pos) const;
  std::size_t size() const { return by_block_.size(); }
  /// True when some section marks its message as UTF-8: the packet carries UTF-8.
  bool CarriesUtf8() const { return carries_utf8_; }

  /// How the text of the message at `bundle_pos` is encoded: as its section says; with
  /// no word from its section, kUtf8IfValid in a packet that carries UTF-8, else kCp437.
  TextCharset CharsetOf(std::int32_t bundle_pos) const;

  /// Completes a header converted from block `bundle_pos`: To, From and Subject each
  /// lengthened by the long text (the subject with its first "(R)" made "Re: ", as the
  /// block's was) when that begins with the header's text, cut to the header's capacity;
  /// the seconds of DateWritten and DateText from WhenWritten when it names the block's
  /// minute.
  void Apply(std::int32_t bundle_pos, MsgHeader& header) const;

 private:
  std::unordered_map<std::int32_t, QwkLongHeader> by_block_;
  bool carries_utf8_ = false;
};

/// The header's To, From and Subject converted from UTF-8 to code page 437 cells (a
/// character cut off at the end of a field is dropped), as `charset` asks: always for
/// kUtf8, for kUtf8IfValid only a field that is UTF-8 (its cut end aside).
void ConvertHeaderTexts(TextCharset charset, MsgHeader& header);

/// HEADERS.DAT with its sections moved to the messages' new places (mail removal):
/// `new_block` gives the new block of a section's old block, or nothing to drop the
/// section. Lines outside a whole-block section, and every line's bytes, stay as they are.
std::vector<std::uint8_t> MoveHeaderSections(
    std::span<const std::uint8_t> bytes,
    const std::function<std::optional<std::int32_t>(std::int32_t old_block)>& new_block);

}  // namespace poread::store
