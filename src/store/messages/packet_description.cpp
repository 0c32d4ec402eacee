/*
 * Translates network addresses between text and numbers, recovers the packet password, and empties
 * the open packet. Parsing peels parts off the text from the right end inward, each step
 * shortening what the next one sees.
 */
#include "store/messages/packet_description.h"

#include <algorithm>
#include <charconv>

#include "platform/text/text.h"

namespace poread::store {

namespace {

// The 16-bit value of a number text; 0 when it is not a number.
std::uint16_t Number16(std::string_view text) {
  text = platform::TrimBlanks(text);
  long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up, so "12x" counts as 0 rather than 12.
  if (ec != std::errc() || ptr != text.data() + text.size()) return 0;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

NetAddress ParseNetAddress(std::string_view text, std::uint16_t default_zone,
                           std::uint16_t default_net) {
  text = platform::TrimBlanks(text);
  NetAddress address;
  address.zone = default_zone;
  address.net = default_net;
  // The domain goes first because it may hold dots, which the point search below would otherwise
  // take.
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    std::string_view domain = text.substr(at + 1);
    domain = domain.substr(0, domain.find(' '));
    address.domain = std::string(domain.substr(0, std::min<std::size_t>(domain.size(), 25)));
    text = text.substr(0, at);
  }
  if (const auto dot = text.find('.'); dot != std::string_view::npos) {
    address.point = Number16(text.substr(dot + 1));
    text = text.substr(0, dot);
  }
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) {
    // A bare node number: zone and net keep their defaults.
    address.node = Number16(text);
    return address;
  }
  address.node = Number16(text.substr(slash + 1));
  // Traced for "1:3/2": the node is 2, "1:3" is left, the zone becomes 1 and the net 3. For "3/2"
  // there is no colon and the zone keeps its default.
  text = text.substr(0, slash);
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    address.zone = Number16(text.substr(0, colon));
    text = text.substr(colon + 1);
  }
  address.net = Number16(text);
  return address;
}

std::string FormatNetAddress(const NetAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  if (!address.domain.empty()) text += "@" + address.domain.substr(0, 24);
  return text;
}

std::string PacketDescription::Password() const {
  std::string clear;
  clear.reserve(PasswordStored.size());
  for (const char c : PasswordStored) {
    // Going through unsigned char keeps the sign bit out of the shift: 0xC2 gives 0x61.
    clear.push_back(static_cast<char>(static_cast<unsigned char>(c) >> 1));
  }
  return clear;
}

void Packet::Reset() {
  if (bundle.is_open()) bundle.Close();
  // The index is emptied, not replaced, so its change counter goes on rising across packets.
  index.Free();
  counters.Free();
  conferences.Free();
  long_headers = QwkLongHeaders{};
  description = PacketDescription{};
  LastConference = -1;
  LastMessage = 0;
}

}  // namespace poread::store
