// Feeds arbitrary bytes to the keyword control file and DOOR.ID readers: whatever the text,
// the conferences kept never exceed the table TOTALAREAS gave, their counter slots follow
// their positions, and every text stays within its capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "intake/opp/packet_control.h"

using poread::intake::ParseDoorId;
using poread::intake::ParsePcontrol;
using poread::intake::PcontrolCrc;
using poread::intake::PcontrolResult;
using poread::store::PacketDescription;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  PcontrolCrc(bytes);
  PacketDescription d;
  const PcontrolResult r = ParsePcontrol(bytes, d);
  if (r.total_areas < 0 && !r.conferences.empty()) std::abort();
  if (r.total_areas >= 0 && r.conferences.size() > static_cast<std::size_t>(r.total_areas)) {
    std::abort();
  }
  for (std::size_t i = 0; i < r.conferences.size(); ++i) {
    const auto& rec = r.conferences[i];
    if (rec.CounterSlot != static_cast<std::int16_t>(i + 2)) std::abort();
    if (rec.Title.size() > 80 || rec.EchoTag.size() > 50 || rec.Moderator.size() > 35) std::abort();
  }
  if (d.AltAddresses.size() > 5 || d.AutoBulletins.size() > 10 || d.UserName.size() > 35) {
    std::abort();
  }
  PacketDescription door;
  ParseDoorId(bytes, door);
  if (door.DoorId.size() > 20 || door.DoorVersion.size() > 10 || door.BbsId.size() > 25) {
    std::abort();
  }
  return 0;
}
