#pragma once
// The message writer: one message as text with its header block, the form every output
// of a message shares (the printer, fax files, the file cabinet, and the files handed to
// outside programs).
//
// Header block (each line ends in CR LF):
//   "FORUM:   " + the conference's display name padded to 37 + "HOST: " + the BBS ID
//   "DATE:    " + the date as the reader shows it (style 2) padded to 37 + "MSG:  " +
//             the message number + " PVT" for a private message
//   "FROM:    " + the sender (", " + the origin address for netmail of a packet that is
//             not QWK)
//   "TO:      " + the recipient (", " + the destination address for OPP netmail)
//   "SUBJECT: " + the subject
//   an empty line
// then every text line followed by CR LF, except kludge lines (first byte 1); empty lines
// are written. The display name is the conference's echo tag, else the text between the
// first "(" and the next ")" of its title (trimmed), else the title, at most 30
// characters; a conference not in the table is "Mail Forum".
//
// The writer asks after each line whether the user pressed Escape, and stops then.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages/message_decoder.h"
#include "store/messages/packet_description.h"

namespace poread::output {

/// Line end of every written line.
inline constexpr std::string_view kLineEnd = "\r\n";
/// Longest display name of a conference in the header block.
inline constexpr std::size_t kForumNameWidth = 30;

/// What the header block says.
struct MessageHeading {
  std::string forum;
  std::string host;
  std::string date;
  std::uint32_t number = 0;
  bool private_mail = false;
  std::string from;
  std::string to;
  std::string subject;
  friend bool operator==(const MessageHeading&, const MessageHeading&) = default;
};

/// The display name of conference `number` (see the top of the file).
std::string ForumName(const store::ConferenceTable& table, std::int32_t number);

/// The heading of message `number` of `conference` in `packet` with header `header`.
MessageHeading HeadingOf(const store::Packet& packet, std::int16_t conference, std::uint32_t number,
                         const store::MsgHeader& header);

/// The heading of a stored reply: as HeadingOf when a packet is open (`packet` not null),
/// otherwise its names and subject under the forum "Mail Forum".
MessageHeading StoredReplyHeading(const store::Packet* packet, std::int16_t conference,
                                  std::uint32_t number, const store::MsgHeader& header);

/// The six lines of the header block, without line ends.
std::vector<std::string> HeadingLines(const MessageHeading& heading);

/// The texts of decoded lines.
std::vector<std::string> LineTexts(const std::vector<store::MessageLine>& lines);

/// Where the writer writes: an open file descriptor (a file, or a spool file).
struct TextOutput {
  int fd = -1;
  /// Writes all of `bytes`; 0 or the errno of the failure.
  int Write(std::string_view bytes) const;
};

/// How WriteMessage ended.
struct WriteResult {
  bool ok = true;        ///< every line was written
  bool escaped = false;  ///< the user pressed Escape
  int error = 0;         ///< the errno of a failed write
};

/// `WriteMessage`: the header block (when `heading` is given) and the lines. After each
/// line `escape_pressed` (may be empty) is asked; true stops the writing.
WriteResult WriteMessage(const TextOutput& out, const std::vector<std::string>& lines,
                         const MessageHeading* heading,
                         const std::function<bool()>& escape_pressed);

/// The notice of a failed write: "ERROR: " + the error number + " writing to Device".
std::string WriteErrorText(int error);

}  // namespace poread::output
