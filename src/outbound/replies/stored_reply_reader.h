#pragma once
// Stored messages read back: for the stored replies list (one line each) and for the
// modify flow (the header values and the text to edit again).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outbound/header/outbound_header.h"
#include "store/messages/message_header.h"

namespace poread::outbound {

/// A stored message taken apart.
struct StoredReply {
  store::MsgHeader header;  ///< dates in the usual order (date in the high word)
  /// The control lines at the top of the text: keyword and rest, without the byte 1.
  std::vector<std::string> control_lines;
  /// The lines after them, without the tear line the writer added.
  std::vector<std::string> text;
};

/// Takes a stored message file's bytes apart (the text ends at its NUL or at the end of
/// the bytes; lines end in CR LF, LF or CR). Nothing when the bytes are shorter than a
/// stored header.
std::optional<StoredReply> ParseStoredReply(std::span<const std::uint8_t> bytes);
/// The same for a file; nothing when it cannot be read.
std::optional<StoredReply> ReadStoredReply(const std::filesystem::path& file);

/// The header values a stored reply is modified with: the names and subject; Private,
/// Crash, FileAttach, KillSent, Hold and FileRequest from the attribute; Direct,
/// Immediate and KillFileSent from the FLAGS line (DIR, IMM, KFS); the addresses from the
/// INTL line (ZoneGate when the header's destination net and node are not the INTL
/// destination's), else from the header with the origin of the MSGID line, each zone 0
/// counting as `default_zone`; the TOPT point; INETDEST and INETORIG in Internet
/// conferences; the reply-to number. The address texts are parsed into their parts.
/// NetmailConf, InternetConf, QuoteMessage, ShortMessage and ImportFile are left for the
/// caller.
OutboundHeader OutboundHeaderOf(const StoredReply& reply, std::int16_t default_zone,
                                std::int16_t default_net);

/// The stored replies list's line for a stored message: a blank (the list puts 'M' or
/// 'K' there), the conference's short name cut or padded to 20, 'P' when private, 'H'
/// when held, a blank, the To name cut or padded to 22, a blank, the subject cut or
/// padded to 25.
std::string StoredReplyListLine(std::string_view short_name, const store::MsgHeader& header,
                                bool held);

}  // namespace poread::outbound
