// Feeds arbitrary bytes to the door settings reader: a file it takes has exactly the
// length its count gives, and writing it back gives the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "outbound/door/door_settings.h"

using poread::outbound::DoorSettings;
using poread::outbound::DoorSettingsBytes;
using poread::outbound::ParseDoorSettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const std::optional<DoorSettings> settings = ParseDoorSettings(bytes);
  if (!settings) return 0;
  const std::vector<std::uint8_t> written = DoorSettingsBytes(*settings);
  if (written.size() != size || !std::equal(written.begin(), written.end(), bytes.begin())) {
    std::abort();
  }
  return 0;
}
