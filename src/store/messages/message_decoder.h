#pragma once
// Decoding one message: the bytes of a MsgBuffer (as MessageBundle::ReadMessage or
// ReadStoredMessage fill it) into its MsgHeader and the display lines of its text.
//
// Header. OPP and stored messages: the 190-byte stored header at the start of the buffer,
// DateWritten 0 filled from the date text; the text starts at byte 190. QWK: the first
// 128-byte block converted as ConvertQwkHeader does; the text starts at byte 128, and the
// blanks that pad its last block are not text. In a buffer shorter than its header the
// missing header bytes read as zeros and there is no text.
//
// Text, byte by byte:
//   - the packet line-end byte (0xE3 unless /E3= gave another) counts as 0x8D;
//   - 0 ends the current line and the text;
//   - CR ends the line, taking one LF after it and then a 0x8D with one CR or LF after
//     that (so CR LF, and CR 0x8D CR, are one line end);
//   - LF ends the line; 0x8D ends it taking one CR or LF after it;
//   - byte 1 starts a kludge line: "\x01" and what follows up to the line end; a further
//     byte 1 inside it ends the kludge collected so far and starts another. Kludge lines
//     of two characters or fewer are dropped;
//   - every other byte is added to the line. A line that grows longer than the width and
//     holds neither ESC nor "@" is broken at its last blank (the blank is dropped) or,
//     without one, after the width-th character; the rest goes on as the current line.
// A line with ESC or "@" is wrapped when it ends, by its visible width: escape sequences
// and "@" colour codes take no room and are never split (platform::WrapVisibleSpans), so
// no character is lost. A kludge line is cut at kMaxLineLength. Text before a byte 1 on
// the same line is kept as a line of its own.
//
// Each finished line is then emitted: "--- GE..." becomes "--- Scanned by Caldin Pondra";
// in strip mode "--- VIA " lines (any case) are dropped; SEEN-BY lines are dropped unless
// they are shown; kludge lines give their values to KludgeValues and are dropped when
// kludges are hidden; other lines have their tabs expanded to stops every `tab_width`
// columns (0 = tabs stay). At the end, strip mode removes trailing tagline and origin
// lines ("...", " * ", " \xFE "); otherwise the end marker, when given, is appended as the
// last line. Finally, with an output file, the lines are written to it (CR LF line ends).
//
// QWK messages first have the control lines at the top of their text read
// (qwk_text_head.h): the QWKE values go into the header, and the lines become kludge lines
// in front of the others (dropped when kludges are hidden; the @-kludges give their values
// to KludgeValues). A QWK text in UTF-8 (DecodeOptions::charset) is turned into code page
// 437 cells before anything else, its header texts as well.
//
// Everything here is pure over bytes except the output file. Bytes are code page 437 and
// pass through unchanged. Line numbers, where used, are 1-based.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/string_list.h"
#include "store/messages/message_bundle.h"
#include "store/messages/message_header.h"
#include "store/messages/qwk_text_head.h"

namespace poread::store {

/// No kludge line grows beyond this many characters.
inline constexpr std::size_t kMaxLineLength = 255;
/// KludgeValues keep at most this many characters of a value.
inline constexpr std::size_t kKludgeValueCapacity = 80;
/// The packet line-end byte when /E3= did not name another.
inline constexpr std::uint8_t kDefaultLineEndChar = 0xE3;
/// What a "--- GE" line reads after decoding.
inline constexpr std::string_view kScannedByLine = "--- Scanned by Caldin Pondra";

/// The kinds of kludge whose values the reply subsystem reads, in table order.
enum class KludgeKind : std::uint8_t {
  kIntl,
  kFlags,
  kMsgId,
  kReply,
  kTopt,
  kFmpt,
  kInetOrig,
  kInetDest,
  kReplyTo,
  kReplyAddr,
};
inline constexpr std::size_t kKludgeKindCount = 10;

/// One row of the kludge table: the text searched for (anywhere in a kludge line) and
/// the 1-based position, counting the leading byte 1, where the value starts.
struct KludgeKindInfo {
  KludgeKind kind;
  std::string_view tag;
  std::size_t value_from;
};
/// The ten kinds: INTL 7, FLAGS 8, MSGID: 9, REPLY: 9, TOPT 7, FMPT 7, INETORIG 11,
/// INETDEST 11, REPLYTO 10, REPLYADDR 12.
std::span<const KludgeKindInfo, kKludgeKindCount> KludgeKinds();

/// The values of the common kludges of one message, each from the last kludge line of
/// its kind (a line holding several tags gives its value to each of them). Empty when
/// the message has no such line.
struct KludgeValues {
  std::array<std::string, kKludgeKindCount> values;

  const std::string& Get(KludgeKind kind) const { return values[static_cast<std::size_t>(kind)]; }
  void Clear() { values = {}; }
  /// Takes the values of one kludge line (starting with byte 1); other lines are ignored.
  void Take(std::string_view kludge_line);
  friend bool operator==(const KludgeValues&, const KludgeValues&) = default;
};

/// What a display line is, for colouring and for the parts that skip some lines.
enum class LineKind : std::uint8_t {
  kText,
  kQuote,      ///< ">" among the first five characters
  kKludge,     ///< starts with byte 1
  kSeenBy,     ///< starts with "SEEN-BY"
  kTear,       ///< starts with "---"
  kOrigin,     ///< starts with " * Origin:"
  kEndMarker,  ///< the end marker the decoder appended
};

/// The kind of a line by its text (never kEndMarker, which only the decoder knows).
LineKind ClassifyLine(std::string_view line);

/// One display line.
struct MessageLine {
  std::string text;  ///< code page 437
  LineKind kind = LineKind::kText;
  friend bool operator==(const MessageLine&, const MessageLine&) = default;
};

/// How to decode (the caller takes these from the settings).
struct DecodeOptions {
  BundleFamily family = BundleFamily::kOpp;
  /// File to write the lines to (created anew); empty for none. Blanks around it are
  /// ignored.
  std::filesystem::path output_file;
  /// Forwarding and filing: "--- VIA " lines and trailing taglines and origin go, and no
  /// end marker is added.
  bool strip_mode = false;
  bool show_seen_by = false;  ///< "Display SeenBy Line       :"
  int width = 80;             ///< "View Message Width        :" (at least 1 is used)
  bool hide_kludges = true;   ///< "Skip Mail Kludge Lines    :"
  int tab_width = 5;          ///< "Tab Expansion Value       :"; 0 keeps tabs
  std::uint8_t line_end_char = kDefaultLineEndChar;  ///< Session::line_break_char
  /// The end marker (language text 195); empty for none.
  std::string end_marker;
  /// QWK: how the message's text is encoded (QwkLongHeaders::CharsetOf).
  TextCharset charset = TextCharset::kCp437;
};

/// A decoded message.
struct DecodedMessage {
  MsgHeader header;
  std::vector<MessageLine> lines;
  KludgeValues kludges;
  /// 0, or why the output file could not be written (-1: it could not be created,
  /// otherwise the errno of the write). Nothing else fails.
  int output_error = 0;

  std::size_t LineCount() const { return lines.size(); }
};

/// Decodes the bytes of `buffer` (bytes_read of them, from the start).
DecodedMessage DecodeMessage(const MsgBuffer& buffer, const DecodeOptions& options);
/// The same over plain bytes (header and text).
DecodedMessage DecodeMessageBytes(std::span<const std::uint8_t> bytes,
                                  const DecodeOptions& options);

/// The header of the message in `bytes` and where its text starts (190 or 128; the
/// size of `bytes` when it is shorter than a header).
MsgHeader DecodeMessageHeader(BundleFamily family, std::span<const std::uint8_t> bytes,
                              std::size_t& text_start);

/// Decodes text bytes alone (the emitting and finishing rules included, the output
/// file not written). `kludges` is cleared first.
std::vector<MessageLine> DecodeText(std::span<const std::uint8_t> text,
                                    const DecodeOptions& options, KludgeValues& kludges);

/// `line` with each tab replaced by blanks up to the next multiple of `tab_width`
/// columns; unchanged when `tab_width` is 0 or below.
std::string ExpandTabs(std::string_view line, int tab_width);

/// The lines as a StringList (item n = line n; the tag word holds the LineKind).
platform::StringList ToStringList(const std::vector<MessageLine>& lines);

/// Writes the lines to `file` as a text file with CR LF line ends (through a temporary
/// file renamed into place). Returns 0, -1 when it cannot be created, otherwise the errno
/// of the failed write.
int WriteLinesFile(const std::filesystem::path& file, const std::vector<MessageLine>& lines);

}  // namespace poread::store
