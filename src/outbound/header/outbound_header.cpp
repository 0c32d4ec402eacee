/*
 * Converts between address text and its parts by way of the store's NetAddress, and builds reply
 * subjects. The parts are signed here but passed on as unsigned 16-bit values, so the casts keep
 * the bits: -1 goes out as 65535 and comes back as -1.
 */
#include "outbound/header/outbound_header.h"

#include "platform/text/text.h"
#include "store/messages/packet_description.h"

namespace poread::outbound {

std::string FormatAddress(std::int16_t zone, std::int16_t net, std::int16_t node,
                          std::int16_t point, std::string_view domain) {
  store::NetAddress address;
  address.zone = static_cast<std::uint16_t>(zone);
  address.net = static_cast<std::uint16_t>(net);
  address.node = static_cast<std::uint16_t>(node);
  address.point = static_cast<std::uint16_t>(point);
  address.domain = std::string(domain);
  return store::FormatNetAddress(address);
}

std::string FormatAddress(const ParsedAddress& address) {
  return FormatAddress(address.zone, address.net, address.node, address.point, address.domain);
}

ParsedAddress ParseAddress(std::string_view text, std::int16_t default_zone,
                           std::int16_t default_net) {
  const store::NetAddress parsed = store::ParseNetAddress(
      text, static_cast<std::uint16_t>(default_zone), static_cast<std::uint16_t>(default_net));
  return ParsedAddress{static_cast<std::int16_t>(parsed.zone),
                       static_cast<std::int16_t>(parsed.net),
                       static_cast<std::int16_t>(parsed.node),
                       static_cast<std::int16_t>(parsed.point), parsed.domain};
}

// OrigAddress must be set first; it is only read, and all five parts are overwritten. Call this
// again whenever the text changes.
void ParseOrigin(OutboundHeader& header, std::int16_t default_zone, std::int16_t default_net) {
  const ParsedAddress a = ParseAddress(header.OrigAddress, default_zone, default_net);
  header.OrigZone = a.zone;
  header.OrigNet = a.net;
  header.OrigNode = a.node;
  header.OrigPoint = a.point;
  header.OrigDomain = a.domain;
}

void ParseDestination(OutboundHeader& header, std::int16_t default_zone, std::int16_t default_net) {
  const ParsedAddress a = ParseAddress(header.DestAddress, default_zone, default_net);
  header.DestZone = a.zone;
  header.DestNet = a.net;
  header.DestNode = a.node;
  header.DestPoint = a.point;
  header.DestDomain = a.domain;
}

// The token is removed wherever it stands, not just at the start. Each pass takes out three
// characters, so the loop ends.
std::string ReplySubject(std::string_view subject, bool strip_token) {
  std::string s(subject);
  for (;;) {
    // The capitals serve the search only; the position is applied to `s`, which keeps its case.
    const std::size_t at = platform::Upper(s).find("RE:");
    if (at == std::string::npos) break;
    s.erase(at, 3);
    s = std::string(platform::TrimBlanksLeft(s));
  }
  if (!strip_token) s = "Re: " + s;
  // Cutting comes last, so a 71-character subject loses its final four characters to "Re: ".
  return platform::Cut(s, kHeaderSubjectCapacity);
}

}  // namespace poread::outbound
