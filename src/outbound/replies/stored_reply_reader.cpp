/*
 * Takes a stored message apart and derives from it the values a reply is edited with.
 * ReadStoredReply hands a file's bytes to ParseStoredReply, and the resulting StoredReply goes to
 * OutboundHeaderOf, which starts from the binary header and lets control lines, looked up by
 * keyword, complete or replace its values. The list line needs just the header, not the parsed
 * text. Nothing is kept between calls.
 */
#include "outbound/replies/stored_reply_reader.h"

#include <algorithm>

#include "intake/opp/packet_control.h"
#include "outbound/replies/reply_rules.h"
#include "platform/text/text.h"

namespace poread::outbound {
namespace {

// The text of the control line with keyword `keyword` (given with its separator, as
// "INTL " or "MSGID: "), or nothing.
std::optional<std::string_view> ControlLine(const StoredReply& reply, std::string_view keyword) {
  // The first match wins, and case counts. The returned view points into `reply`, so it must not
  // outlive it.
  for (const std::string& line : reply.control_lines) {
    if (line.rfind(keyword, 0) == 0) return std::string_view(line).substr(keyword.size());
  }
  return std::nullopt;
}

// Words count from 0, and past the last one the result is empty: in "2:5/6 1:2/3" word 1 is
// "1:2/3" and word 2 is empty.
std::string_view Word(std::string_view s, int n) {
  for (int i = 0;; ++i) {
    s = platform::TrimBlanksLeft(s);
    const std::size_t end = std::min(s.find(' '), s.size());
    if (i == n || s.empty()) return s.substr(0, end);
    s.remove_prefix(end);
  }
}

bool IsTearLine(std::string_view line) {
  const std::string product = kProductName;
  return line == "--- Via " + product || line == " * " + product || line == " \xFE " + product;
}

}  // namespace

std::optional<StoredReply> ParseStoredReply(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < store::kStoredHeaderSize) return std::nullopt;
  StoredReply out;
  out.header = store::DecodeStoredHeader(bytes.first<store::kStoredHeaderSize>());
  std::span<const std::uint8_t> rest = bytes.subspan(store::kStoredHeaderSize);
  // Without a NUL, find gives the end and the whole rest is kept.
  rest =
      rest.first(static_cast<std::size_t>(std::find(rest.begin(), rest.end(), 0) - rest.begin()));
  std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  bool top = true;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    // An unterminated last line has end == size, so the min keeps remove_prefix within the text.
    std::size_t next = std::min(end + 1, text.size());
    // CR LF must count as one line end, or an empty line would follow each such line.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
    text.remove_prefix(next);
    // The first line without a leading byte 1, even an empty one, ends the control lines; a later
    // line with that byte stays in the text as it is.
    if (top && !line.empty() && line.front() == '\x01') {
      out.control_lines.emplace_back(line.substr(1));
      continue;
    }
    top = false;
    out.text.emplace_back(line);
  }
  // The tear line is recognised just as the very last line, and a bare "---" is dropped only
  // together with it.
  if (!out.text.empty() && IsTearLine(out.text.back())) {
    out.text.pop_back();
    if (!out.text.empty() && out.text.back() == "---") out.text.pop_back();
  }
  return out;
}

std::optional<StoredReply> ReadStoredReply(const std::filesystem::path& file) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      intake::ReadWholeFile(file.parent_path(), file.filename().string());
  if (!bytes) return std::nullopt;
  return ParseStoredReply(*bytes);
}

OutboundHeader OutboundHeaderOf(const StoredReply& reply, std::int16_t default_zone,
                                std::int16_t default_net) {
  const store::MsgHeader& s = reply.header;
  OutboundHeader h;
  h.FromName = s.From;
  h.ToName = s.To;
  h.Subject = s.Subject;
  h.Private = (s.Attribute & store::atPrivate) != 0;
  h.Crash = (s.Attribute & store::atCrash) != 0;
  h.FileAttach = (s.Attribute & store::atFileAttached) != 0;
  h.KillSent = (s.Attribute & 0x0080) != 0;
  h.Hold = (s.Attribute & 0x0200) != 0;
  h.FileRequest = (s.Attribute & store::atFileRequest) != 0;
  h.ReplyToNumber = s.ReplyTo;
  if (const std::optional<std::string_view> flags = ControlLine(reply, "FLAGS")) {
    // The first empty word marks the end of the line. Unknown words are ignored, and repeats
    // change nothing.
    for (int i = 0; !Word(*flags, i).empty(); ++i) {
      const std::string_view w = Word(*flags, i);
      h.Direct = h.Direct || w == "DIR";
      h.Immediate = h.Immediate || w == "IMM";
      h.KillFileSent = h.KillFileSent || w == "KFS";
    }
  }
  const auto zone_or_default = [default_zone](std::uint16_t zone) {
    return zone != 0 ? static_cast<std::int16_t>(zone) : default_zone;
  };
  if (const std::optional<std::string_view> intl = ControlLine(reply, "INTL ")) {
    const ParsedAddress dest = ParseAddress(Word(*intl, 0), default_zone, default_net);
    h.DestAddress = FormatAddress(dest);
    h.OrigAddress = FormatAddress(ParseAddress(Word(*intl, 1), default_zone, default_net));
    // With INTL destination 2:5/6 and net 1, node 2 in the header, the two differ and ZoneGate is
    // set.
    h.ZoneGate = static_cast<std::int16_t>(s.DestNet) != dest.net ||
                 static_cast<std::int16_t>(s.DestNode) != dest.node;
  } else {
    h.DestAddress = FormatAddress(zone_or_default(s.DestZone), static_cast<std::int16_t>(s.DestNet),
                                  static_cast<std::int16_t>(s.DestNode), 0, {});
    const std::optional<std::string_view> msgid = ControlLine(reply, "MSGID: ");
    h.OrigAddress =
        msgid ? FormatAddress(ParseAddress(Word(*msgid, 0), default_zone, default_net))
              : FormatAddress(zone_or_default(s.OrigZone), static_cast<std::int16_t>(s.OrigNet),
                              static_cast<std::int16_t>(s.OrigNode), 0, {});
  }
  // The point is appended to the address text: "2:5/6" with TOPT 4 becomes "2:5/6.4".
  if (const std::optional<std::string_view> topt = ControlLine(reply, "TOPT ")) {
    h.DestAddress += "." + std::string(Word(*topt, 0));
  }
  // This replaces the whole text, so it has to follow the TOPT step.
  if (const std::optional<std::string_view> dest = ControlLine(reply, "INETDEST ")) {
    h.DestAddress = std::string(*dest);
  }
  if (const std::optional<std::string_view> orig = ControlLine(reply, "INETORIG ")) {
    h.OrigAddress = std::string(*orig);
  }
  // Parsing comes last so that the parts match the final address texts.
  ParseOrigin(h, default_zone, default_net);
  ParseDestination(h, default_zone, default_net);
  return h;
}

std::string StoredReplyListLine(std::string_view short_name, const store::MsgHeader& header,
                                bool held) {
  // The columns add up to 1 + 20 + 1 + 1 + 1 + 22 + 1 + 25 = 72 characters.
  std::string line = " " + platform::Fit(short_name, 20);
  line += (header.Attribute & store::atPrivate) != 0 ? 'P' : ' ';
  line += held ? 'H' : ' ';
  line += " " + platform::Fit(header.To, 22) + " " + platform::Fit(header.Subject, 25);
  return line;
}

}  // namespace poread::outbound
