#pragma once
// The control lines at the top of a QWK message's text, and UTF-8 message text.
//
// Producers put lines in front of the text that are not text:
//   QWKE header lines  "To: ", "From: ", "Subject: " + the full value, for values longer
//                      than the header block's 25 characters;
//   @-kludges          "@" + a name of letters, digits, "-" and "_" + ":" + value, such as
//                      "@MSGID: ", "@REPLY: ", "@TZ: ", "@VIA: ", "@PID: ", "@REPLYTO: ".
// They are the lines from the first one up to the first line that is neither (keys of
// QWKE lines without regard to case, a blank after the colon optional); when at least one
// was found, one blank line right after them belongs to them too. A QWKE line or an
// @-kludge further down is text. A value given twice counts with its last line. Lines end
// in the packet's line-end byte, CR LF, CR or LF.
//
// Control lines become kludge lines (byte 1 in front): QWKE lines as they stand ("\x01To:
// Name"), @-kludges without their "@" ("\x01MSGID: id"), so that hiding, showing and
// reading kludges treats them like the byte-1 lines of other packets. A kludge line keeps
// at most kMaxLineLength characters.
//
// UTF-8 text (Utf8TextCells) is turned into code page 437 cells for the screen before its
// lines are read: each character becomes its cell (platform/text/cp437.h: the code page's
// own, a close stand-in, or "?"), bytes that are no UTF-8 stay as they are, and every line
// end becomes LF, so a cell that happens to equal the line-end byte stays a character.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages/message_header.h"

namespace poread::store {

/// How a message's text is encoded.
enum class TextCharset : std::uint8_t {
  kCp437,        ///< code page 437 (the classic QWK text)
  kUtf8,         ///< marked as UTF-8
  kUtf8IfValid,  ///< unmarked in a packet that carries UTF-8: UTF-8 when it is valid UTF-8
};

/// What the control lines at the top of a text give.
struct QwkTextHead {
  std::string To;       ///< QWKE "To:" value; empty when none
  std::string From;     ///< QWKE "From:"
  std::string Subject;  ///< QWKE "Subject:"
  std::string MsgId;    ///< "@MSGID:" value
  std::string Reply;    ///< "@REPLY:" value
  /// Every control line as a kludge line, in text order.
  std::vector<std::string> kludge_lines;
  /// Which of kludge_lines came from @-kludges (the ones whose values the kludge table
  /// reads), by position.
  std::vector<bool> from_at_kludge;
  /// Offset of the first byte of the text proper.
  std::size_t body_start = 0;
};

/// Reads the control lines at the top of `text`; `line_end_char` is the packet's line-end
/// byte, or LF for converted UTF-8 text, whose lines only LF and CR end. A line holding
/// byte 1 is no control line.
QwkTextHead ReadQwkTextHead(std::span<const std::uint8_t> text, std::uint8_t line_end_char);

/// Puts the QWKE values of `head` into the header, cut to the header's capacities.
void ApplyQwkTextHead(const QwkTextHead& head, MsgHeader& header);

/// UTF-8 text as code page 437 cells with LF line ends (see the top of this file).
/// `line_end_char` is the packet's line-end byte, a line end where it is no part of a
/// character.
std::vector<std::uint8_t> Utf8TextCells(std::span<const std::uint8_t> text,
                                        std::uint8_t line_end_char);

/// True when the text is well-formed UTF-8 with a character beyond ASCII.
bool IsUtf8Bytes(std::span<const std::uint8_t> text);

}  // namespace poread::store
