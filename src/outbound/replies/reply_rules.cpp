/*
 * Condenses the open packet's description into the few permissions and the product ID that shape a
 * stored reply's header and control lines.
 */
#include "outbound/replies/reply_rules.h"

namespace poread::outbound {

ReplyRules ReplyRulesOf(const store::PacketDescription& d) {
  ReplyRules rules;
  const bool brdinfo = d.PacketType == store::kPacketOpp && !d.ControlFileRead;
  if (brdinfo) {
    rules.conference_kludges = d.ReplyFeature1;
    rules.uses_zones = d.ReplyFeature2;
    // Low byte first: bytes 0x41 and 0x01 give 0x0141.
    rules.netmail_flags = static_cast<std::uint16_t>(d.DoorBlock[0] | (d.DoorBlock[1] << 8));
  } else {
    rules.conference_kludges = true;
    rules.uses_zones = d.Address.zone != 0;
    rules.netmail_flags = 0x00FF;
  }
  rules.pid = kProductId;
  // The third character decides, so "1.23" gives "CP4.01P/1.23".
  if (d.DoorVersion.size() >= 3 && d.DoorVersion[2] == '2') rules.pid += "/" + d.DoorVersion;
  return rules;
}

}  // namespace poread::outbound
