/*
 * Builds the text of a forwarded message in memory, reading and writing no files itself. The
 * address and forum helpers turn a message header, its kludge values and a conference record into
 * strings, and these have the form the block's fields take. ForwardText then joins the block, the
 * filtered original lines and the optional closing line into one string. No state is kept between
 * calls.
 */
#include "outbound/compose/forward_text.h"

#include "platform/text/text.h"

namespace poread::outbound {
namespace {

namespace pf = platform;

constexpr std::string_view kLineEnd = "\r\n";

std::string WithAddress(std::string_view name, std::string_view address) {
  std::string out(name);
  if (!address.empty()) out += " (" + std::string(address) + ")";
  return out;
}

std::string NetAddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                           std::uint16_t default_zone) {
  // Zone alone does not make an address. The empty result is what sends SenderAddress on to the
  // MSGID and makes WithAddress leave out the parentheses.
  if (net == 0 && node == 0) return {};
  // With zone 0, net 345, node 6 and a default zone of 2 this gives "2:345/6".
  return std::to_string(zone == 0 ? default_zone : zone) + ":" + std::to_string(net) + "/" +
         std::to_string(node);
}

// The first word of a MSGID value when it is a FidoNet address ("2:345/6.0@fidonet").
std::string MsgIdAddress(std::string_view msgid) {
  const std::string_view v = pf::TrimControlsAndBlanks(msgid);
  const std::string_view word = v.substr(0, v.find(' '));
  if (word.empty() || word.front() < '0' || word.front() > '9') return {};
  if (word.find('/') == std::string_view::npos && word.find(':') == std::string_view::npos) {
    return {};
  }
  return std::string(word);
}

}  // namespace

std::string DefusedLine(std::string_view line) {
  std::string out(line);
  // Both prefixes are three characters long, so index 1 exists: "---" becomes "-!-" and " * "
  // becomes " ! ".
  if (line.starts_with("---") || line.starts_with(" * ")) out[1] = '!';
  return out;
}

std::string ForumOf(const store::ConferenceRec& conference) {
  std::string_view name = pf::TrimControlsAndBlanks(conference.EchoTag);
  if (name.empty()) {
    name = conference.Title;
    if (name.starts_with("(")) {
      name.remove_prefix(1);
      // Without a ")" find returns npos, and substr keeps the whole rest of the title.
      name = name.substr(0, name.find(')'));
    }
  }
  return std::string(pf::TrimControlsAndBlanks(name));
}

std::string SenderAddress(const store::MsgHeader& header, const store::KludgeValues& kludges,
                          std::uint16_t default_zone) {
  std::string address =
      NetAddressText(header.OrigZone, header.OrigNet, header.OrigNode, default_zone);
  if (address.empty()) address = MsgIdAddress(kludges.Get(store::KludgeKind::kMsgId));
  return address;
}

std::string RecipientAddress(const store::MsgHeader& header, std::uint16_t default_zone) {
  return NetAddressText(header.DestZone, header.DestNet, header.DestNode, default_zone);
}

std::string ForwardText(const ForwardBlock& block, const std::vector<std::string>& lines) {
  std::string out;
  const auto line = [&out](std::string_view text) {
    out += text;
    out += kLineEnd;
  };
  line("* Original: FROM..... " + WithAddress(block.from, block.from_address));
  line("* Original: TO....... " + WithAddress(block.to, block.to_address));
  if (!block.forum.empty()) line("* Original: FORUM.... " + block.forum);
  line("* Forwarded by Caldin Pondra ");
  if (block.comments) {
    line("* Additional Comments by " + WithAddress(block.commenter, block.commenter_address));
  }
  line("");
  for (const std::string& text : lines) {
    if (!text.empty() && text.front() == '\x01') continue;
    // The marker is compared before DefusedLine changes the line, so a marker that starts with
    // "---" still matches. The whole line must be equal.
    if (!block.end_marker.empty() && text == block.end_marker) continue;
    line(DefusedLine(text));
  }
  if (block.comments) {
    out += kLineEnd;
    if (block.closing_text.empty()) {
      line("-- " + block.commenter + " Has Additional Comments --");
    } else {
      line(pf::FormatText(block.closing_text, block.commenter));
    }
  }
  return out;
}

}  // namespace poread::outbound
