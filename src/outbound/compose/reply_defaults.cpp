/*
 * Works out the header a reply or a new message starts with, before the user edits it. TargetOf
 * turns a conference number into the properties the other functions need, and its result is passed
 * to ReplyDefaults or NewMessageDefaults. Internet conferences take a mail address and return
 * early; the others get an origin and a destination network address. For a reply the destination
 * is built up in layers, each later source replacing what the earlier ones gave, so the order of
 * those steps decides the result.
 */
#include "outbound/compose/reply_defaults.h"

#include "outbound/replies/reply_rules.h"
#include "platform/text/text.h"

namespace poread::outbound {
namespace {

namespace pf = platform;

// The first blank-separated word of a control line's value.
std::string FirstWord(std::string_view value) {
  // Without a blank, find returns npos and the whole text is the word; a blank value gives an
  // empty one.
  const std::string_view v = pf::TrimControlsAndBlanks(value);
  return std::string(v.substr(0, v.find(' ')));
}

// The second word (the origin of an INTL line).
std::string SecondWord(std::string_view value) {
  const std::string_view v = pf::TrimControlsAndBlanks(value);
  const std::size_t blank = v.find(' ');
  if (blank == std::string_view::npos) return {};
  // The remainder still starts with the blank, which FirstWord trims away.
  return FirstWord(v.substr(blank));
}

// The address in the last "(...)" of the " * Origin:" line.
std::string OriginLineAddress(const std::vector<std::string>& lines) {
  // Searched from the bottom, so that the last origin line counts when the text holds several.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!it->starts_with(" * Origin:")) continue;
    // The last "(" is used because the system's name may hold brackets too: " * Origin: My BBS
    // (west) (1:105/42)" gives "1:105/42". If the ")" is missing, the rest of the line is taken.
    const std::size_t open = it->rfind('(');
    if (open == std::string::npos) return {};
    const std::size_t close = it->find(')', open);
    return std::string(pf::TrimControlsAndBlanks(
        it->substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1)));
  }
  return {};
}

// Reads leading digits only: "12abc" gives 12, and text without a leading digit gives 0.
std::int16_t Number(std::string_view value) {
  const std::string_view v = pf::TrimControlsAndBlanks(value);
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Tested at every digit, so n cannot overflow however long the text is; "40000" gives 0 rather
    // than a wrapped value.
    if (n > 32767) return 0;
  }
  return static_cast<std::int16_t>(n);
}

}  // namespace

TargetConference TargetOf(const store::Packet& packet, std::int16_t conference) {
  TargetConference t;
  t.number = conference;
  // For a conference the packet does not list, known stays false and the flags below are read from
  // a default record.
  if (const std::optional<std::int32_t> at = packet.conferences.Find(conference)) {
    t.known = true;
    t.rec = packet.conferences.at(*at);
  }
  const store::ConferenceNames names = store::ShortName(packet.conferences, conference);
  t.name = names.long_name;
  t.short_name = names.short_name;
  const std::uint8_t attr = t.rec.PacketAttr;
  t.netmail = (attr & store::anNet) != 0;
  t.internet = (t.rec.PF & store::pfInternet) != 0;
  t.echo = ((attr | t.rec.AN) & store::anEcho) != 0;
  t.private_only = (attr & store::anPrivateOnly) != 0;
  // Private-only and public-only together mark a read-only conference, so private_only alone does
  // not mean that mail there is private.
  t.read_only = t.private_only && (attr & store::anPublicOnly) != 0;
  // Without the first test, a packet that has no fax conference would match a conference number
  // equal to the marker value.
  t.fax = packet.description.FaxConference != store::kNoConference &&
          packet.description.FaxConference == conference;
  return t;
}

std::string OriginAddress(const store::PacketDescription& packet,
                          const config::ConfigRecord& config) {
  // A fixed address from the configuration wins over the packet's own.
  const std::string fixed(pf::TrimControlsAndBlanks(config.Get(config::kFixedFromAddress)));
  if (!fixed.empty()) return fixed;
  store::NetAddress bbs = packet.Address;
  // Cleared in a local copy: the origin is the BBS itself, not one of its points.
  bbs.point = 0;
  return store::FormatNetAddress(bbs);
}

ReplyStart ReplyDefaults(const store::PacketDescription& packet, const config::ConfigRecord& config,
                         const TargetConference& target, const AnsweredMessage& message,
                         ReplyKind kind, bool answered_netmail) {
  ReplyStart start;
  OutboundHeader& h = start.header;
  h.Private = target.private_only && !target.read_only;
  h.NetmailConf = target.netmail;
  h.InternetConf = target.internet;
  h.ToName = kind == ReplyKind::kToRecipient ? message.to : message.from;
  h.Subject = message.subject;
  h.ShortMessage = config.Get(config::kUseSmallMsgEditorAsDefault);
  const config::WhenToQuote when = config.Get(config::kWhenToQuote);
  // Prompt also starts with quoting switched on.
  h.QuoteMessage = when == config::WhenToQuote::kAlways || when == config::WhenToQuote::kPrompt;
  h.ReplyToNumber = message.number;

  const store::KludgeValues& k = message.kludges;
  using store::KludgeKind;
  if (target.internet) {
    if (kind == ReplyKind::kToRecipient) {
      h.DestAddress = k.Get(KludgeKind::kInetDest);
    } else {
      h.DestAddress = k.Get(KludgeKind::kInetOrig);
      // The reply address is only a fallback for a message without an origin address.
      if (h.DestAddress.empty()) h.DestAddress = k.Get(KludgeKind::kReplyAddr);
    }
    h.DestAddress = std::string(pf::TrimControlsAndBlanks(h.DestAddress));
    return start;
  }

  h.OrigAddress = OriginAddress(packet, config);
  const bool zones = ReplyRulesOf(packet).uses_zones;
  const auto packet_zone = static_cast<std::int16_t>(packet.Address.zone);
  const auto packet_net = static_cast<std::int16_t>(packet.Address.net);
  const store::MsgHeader& mh = message.header;
  // First layer: the numbers in the message header. Formats without zones get the packet's own
  // zone.
  ParsedAddress dest{zones ? static_cast<std::int16_t>(mh.OrigZone) : packet_zone,
                     static_cast<std::int16_t>(mh.OrigNet), static_cast<std::int16_t>(mh.OrigNode),
                     0, ""};
  const std::string intl_origin = SecondWord(k.Get(KludgeKind::kIntl));
  const std::string msgid = FirstWord(k.Get(KludgeKind::kMsgId));
  // An INTL origin wins over the MSGID; either one is parsed with the header's zone and net as the
  // base.
  if (!intl_origin.empty()) {
    dest = ParseAddress(intl_origin, dest.zone, dest.net);
  } else if (!msgid.empty()) {
    dest = ParseAddress(msgid, dest.zone, dest.net);
  }
  // A reply to the recipient drops the sender's address found above and uses the header's
  // destination.
  if (kind == ReplyKind::kToRecipient && target.netmail) {
    dest = ParsedAddress{zones ? static_cast<std::int16_t>(mh.DestZone) : packet_zone,
                         static_cast<std::int16_t>(mh.DestNet),
                         static_cast<std::int16_t>(mh.DestNode), 0, ""};
  }
  const std::string& point =
      k.Get(kind == ReplyKind::kToRecipient ? KludgeKind::kTopt : KludgeKind::kFmpt);
  // A blank point line keeps the point the address may already have.
  if (!pf::TrimControlsAndBlanks(point).empty()) dest.point = Number(point);
  // For netmail that answers a message from an echo, the address comes from the MSGID or, failing
  // that, the origin line. It replaces the whole destination, the point included; if neither is
  // there, the earlier result stands.
  if (target.netmail && (target.echo || !answered_netmail)) {
    const std::string from_echo = !msgid.empty() ? msgid : OriginLineAddress(message.lines);
    if (!from_echo.empty()) dest = ParseAddress(from_echo, packet_zone, packet_net);
  }
  h.DestAddress = FormatAddress(dest);

  const std::string sender(pf::TrimControlsAndBlanks(k.Get(KludgeKind::kReplyAddr)));
  // Mail that came through a gateway is answered through it: the letter goes to "UUCP", and the
  // real addressee moves into the first line of the text. Without a gateway address the
  // destination worked out above is kept.
  if (target.netmail && !sender.empty()) {
    h.ToName = "UUCP";
    const std::string gateway = FirstWord(k.Get(KludgeKind::kReplyTo));
    if (!gateway.empty()) h.DestAddress = gateway;
    start.first_line = "To: " + sender;
  }
  return start;
}

OutboundHeader NewMessageDefaults(const store::PacketDescription& packet,
                                  const config::ConfigRecord& config,
                                  const TargetConference& target, const NewMessagePreset& preset) {
  OutboundHeader h;
  h.Private = target.private_only && !target.read_only;
  h.NetmailConf = target.netmail;
  h.InternetConf = target.internet;
  h.ShortMessage = config.Get(config::kUseSmallMsgEditorAsDefault);
  h.ToName = preset.to;
  h.Subject = preset.subject;
  h.ImportFile = preset.import_file;
  if (target.internet) {
    h.DestAddress = preset.dest_address;
    return h;
  }
  h.OrigAddress = OriginAddress(packet, config);
  store::NetAddress bbs = packet.Address;
  bbs.point = 0;
  h.DestAddress = store::FormatNetAddress(bbs);
  // Netmail has no sensible default destination, so the field starts blank, and the header form
  // does not accept it until it is filled. Other conferences keep the BBS address.
  if (target.netmail) h.DestAddress.clear();
  // Comes last, so a preset address wins in both cases.
  if (!preset.dest_address.empty()) h.DestAddress = preset.dest_address;
  return h;
}

}  // namespace poread::outbound
