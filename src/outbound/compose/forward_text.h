#pragma once
// The text of a forwarded message: a block naming where the original came from, then the
// original's text made safe to pass the network again as ordinary text.
//
//   "* Original: FROM..... " sender [" (" address ")"]
//   "* Original: TO....... " recipient [" (" address ")"]
//   "* Original: FORUM.... " forum            (left out when there is no forum name)
//   "* Forwarded by Caldin Pondra "
//   "* Additional Comments by " name [" (" address ")"]   (only with comments)
//   ""
//   the original's lines: control lines (byte 1) and the end-of-message marker left
//   out; a line starting "---" (tear line) or " * " (origin line) gets "!" as its
//   second character, so no tosser takes it for the real thing
//   with comments: an empty line, then the closing line naming the commenter
// Lines end in CR LF. Everything is code page 437 bytes, passed through unchanged.

#include <string>
#include <string_view>
#include <vector>

#include "store/conferences/conference_table.h"
#include "store/messages/message_decoder.h"
#include "store/messages/message_header.h"

namespace poread::outbound {

/// What the block at the top of a forwarded message says.
struct ForwardBlock {
  std::string from;
  std::string from_address;  ///< empty: no address is shown
  std::string to;
  std::string to_address;
  std::string forum;  ///< empty: no forum line
  /// The user adds comments: the commenter's line at the top and the closing line at the
  /// end.
  bool comments = false;
  std::string commenter;
  std::string commenter_address;  ///< empty: no address is shown
  /// The closing line with "%s" for the commenter; empty: "-- " name " Has Additional
  /// Comments --".
  std::string closing_text;
  /// The end-of-message marker line; empty: none is dropped.
  std::string end_marker;
};

/// The whole text file of a forwarded message with `lines` as the original's text.
std::string ForwardText(const ForwardBlock& block, const std::vector<std::string>& lines);

/// A line of the original as the copy carries it (the "!" of a tear or origin line).
std::string DefusedLine(std::string_view line);

/// The forum a conference is named by: its echo tag, or its title (the text inside the
/// parentheses when it starts with "("), trimmed.
std::string ForumOf(const store::ConferenceRec& conference);

/// The original sender's address: the header's origin as zone:net/node when it has a net
/// or a node (zone 0 counts as `default_zone`), else the address of the MSGID line
/// (its first word, when it reads as an address); empty when neither is known.
std::string SenderAddress(const store::MsgHeader& header, const store::KludgeValues& kludges,
                          std::uint16_t default_zone);
/// The original recipient's address: the header's destination under the same rule
/// (a MSGID names the sender, never the recipient).
std::string RecipientAddress(const store::MsgHeader& header, std::uint16_t default_zone);

}  // namespace poread::outbound
