#pragma once
// The QWK reply file: the stored replies of a QWK packet converted into the reply file the
// BBS reads (packet ID + ".MSG", packed into the reply packet), and that file split back
// into stored replies when an earlier session's reply packet comes back into the work
// directory.
//
// Layout: 128-byte blocks. Block 0 holds the packet ID (at most 8 characters) padded
// with blanks. Then, per message, a header block and its text blocks:
//   0      status: "*" when private, else a blank
//   1..7   the conference number, decimal, left-aligned, blank-padded
//   8..15  date of packing "MM-DD-YY"      16..20 time of packing "HH:MM"
//   21..45 to, 46..70 from, 71..95 subject: upper-cased (kept as written when the door
//          takes mixed case), cut to 25, blank-padded
//   96..107 password: blanks               108..115 reference: the reply-to number
//   116..121 number of blocks, the header block included
//   122 0xE1 (active)   123..124 conference number, low byte first   125..126 blanks
//   127 0x00
// The text blocks hold the stored text from byte 190 up to its NUL: CR bytes dropped, LF
// and 0x8D written as the line-end byte (0xE3 unless the /E3= switch changed it); every
// 128 characters make a block, the last padded with blanks.
//
// To a door that speaks QWKE the text starts with the lines that carry what the block
// cannot: "To: ", "From: " and "Subject: " with the whole value of each field longer than
// 25 characters, and "@REPLY: " with the id of the answered message (kept in the stored
// reply as its control line "In-Reply-To: "), each ended by the line-end byte, then one
// empty line. A message needing none of them is written as to any other door. Splitting
// such a file back takes those lines out of the text again and the whole values into the
// stored header.
//
// Nothing is ever sent twice. Each message has a key (conference, private mark, to, from,
// subject and reference as the BBS reads them, and the text; not the date): splitting
// back passes over messages a stored reply of the work directory already holds, and
// converting keeps from a reply file already in the work directory only the messages no
// stored reply holds (those of a split that could not finish). Both write through a
// hidden temporary file renamed into place.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/dos_time.h"
#include "store/messages/message_header.h"

namespace poread::outbound {

inline constexpr std::uint8_t kQwkActiveFlag = 0xE1;
inline constexpr std::uint8_t kQwkInactiveFlag = 0xE2;
inline constexpr std::uint8_t kQwkDefaultLineEnd = 0xE3;
/// QWK header texts hold at most this many characters.
inline constexpr std::size_t kQwkFieldWidth = 25;

/// What the door takes beyond the classic reply file.
struct QwkReplyStyle {
  bool qwke = false;        ///< QWKE lines for long fields and the answered message's id
  bool mixed_case = false;  ///< names and subject keep their case
};

/// The reply file's name: packet ID + ".MSG".
std::string QwkReplyFileName(std::string_view packet_id);

/// Block 0: the packet ID padded with blanks.
std::array<std::uint8_t, store::kQwkBlockSize> QwkReplyFirstBlock(std::string_view packet_id);

/// The stored text (from byte 190 up to the NUL) as QWK text, before padding.
std::vector<std::uint8_t> QwkText(std::span<const std::uint8_t> stored_text, std::uint8_t line_end);

/// The header and text blocks of one stored message (a whole stored file: header and
/// text) sent to `conference`, packed at `packed_at`. A file shorter than a stored header
/// gives no blocks.
std::vector<std::uint8_t> QwkReplyBlocks(std::span<const std::uint8_t> stored_file,
                                         std::int16_t conference,
                                         const platform::DateTime& packed_at, std::uint8_t line_end,
                                         const QwkReplyStyle& style = {});

/// One message of a reply file.
struct QwkReply {
  store::QwkHeaderRec header;
  std::int16_t conference = 0;
  std::vector<std::uint8_t> text;  ///< the text blocks' bytes, trailing padding removed
  std::size_t first_block = 0;     ///< the header block's number in the file
  std::size_t blocks = 0;          ///< header and text blocks
};

/// What reading a reply file found.
struct QwkReplyRead {
  std::vector<QwkReply> replies;  ///< every complete active message, in file order
  std::size_t inactive = 0;       ///< complete messages marked inactive (0xE2), passed over
  bool damaged = false;           ///< the file is cut short or holds a bad header block
  std::size_t damaged_at = 0;     ///< byte offset where reading stopped when damaged
  std::size_t lost_bytes = 0;     ///< bytes from there to the end
};

/// Reads a reply file. Block 0 is not checked (other writers put their name there).
/// A header whose block count is not a number of at least 1, or whose blocks run past
/// the end of the file, and a short last block end the reading as damaged; the complete
/// messages before it are kept. The conference is taken from bytes 123-124, or from the
/// number field when those are two blanks.
QwkReplyRead ReadQwkReplyFile(std::span<const std::uint8_t> bytes);

/// The stored text of a reply's QWK text: line-end bytes become CR LF, NUL bytes blanks.
std::string StoredTextOfQwk(std::span<const std::uint8_t> qwk_text, std::uint8_t line_end);

/// The stored file (header and text) of a reply: to, from, subject as they are, the
/// date of its header, the reply-to number (its reference, taken to 16 bits), private
/// from the status character, the local bit. `style` says how the packet's long fields
/// were written (QWKE lines in the text).
std::vector<std::uint8_t> StoredFileOfQwk(const QwkReply& reply, std::uint8_t line_end,
                                          const QwkReplyStyle& style = {});

/// The key that tells whether two messages are the same to the BBS (see the top).
std::string QwkReplyKey(const QwkReply& reply, std::uint8_t line_end);
/// The key of a stored file sent to `conference`.
std::string StoredReplyKey(std::span<const std::uint8_t> stored_file, std::int16_t conference,
                           std::uint8_t line_end, const QwkReplyStyle& style = {});

/// The outcome of ConvertRepliesToQwk.
struct QwkConversion {
  bool ok = true;
  std::string failed_file;  ///< the stored reply (or the reply file) that failed
  int error = 0;            ///< its system error code (EINVAL: not a stored reply)
  int converted = 0;        ///< stored replies put into the reply file
  int kept = 0;             ///< messages kept from a reply file found in the work directory
};

/// Builds the reply file in `work_dir` from every "!*.*" stored reply, in name order (the
/// extension names the conference; `base36` as the packet writes conference numbers),
/// after the messages of a reply file already there that no stored reply holds. Nothing
/// to send: no reply file (one already there is removed). Any stored reply that cannot
/// be converted (unreadable, shorter than a header, an extension naming no conference)
/// fails the whole conversion and changes nothing, so no reply is left behind unnoticed.
QwkConversion ConvertRepliesToQwk(const std::filesystem::path& work_dir, std::string_view packet_id,
                                  bool base36, std::uint8_t line_end, const platform::DateTime& now,
                                  const QwkReplyStyle& style = {});

// SplitBackReplies result codes besides 0 (nothing to do, or all brought back) and a
// positive system error code (a stored reply could not be written; the reply file stays).
inline constexpr int kSplitUnreadable = -1;  ///< the reply file cannot be read
inline constexpr int kSplitDamaged = -2;     ///< cut short or damaged: the rest is lost

/// The outcome of SplitBackReplies.
struct SplitBackResult {
  int code = 0;
  bool found = false;             ///< a reply file was in the work directory
  std::string file;               ///< its name
  std::vector<std::string> made;  ///< stored replies written
  int duplicates = 0;             ///< messages a stored reply already held
  std::size_t inactive = 0;       ///< messages marked inactive, passed over
  std::size_t lost_bytes = 0;     ///< the damaged part, when damaged
};

/// Splits the reply file of the packet (packet ID + ".MSG", any letter case) in `work_dir`
/// back into stored replies: a message answering message n becomes "!R" + n (or "!N" +
/// the next number when that name is taken), a new message "!N" + the next number, each
/// with the extension of its conference. Messages a stored reply already holds are passed
/// over. When every message was written the reply file is removed (also when it was
/// damaged: what could be read is now stored); when a write failed it stays.
SplitBackResult SplitBackReplies(const std::filesystem::path& work_dir, std::string_view packet_id,
                                 bool base36, std::uint8_t line_end,
                                 const QwkReplyStyle& style = {});

}  // namespace poread::outbound
