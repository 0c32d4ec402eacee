// Feeds arbitrary bytes to the nodelist search as an index and a data file: every match
// must carry the hash searched for, and the search must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "store/nodelist/nodelist.h"

using poread::store::NodelistEntry;
using poread::store::SearchNodelistBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  // Byte 0: how many 5-byte index records follow; bytes 1..4: the hash searched for.
  const std::size_t index_size = std::min<std::size_t>(data[0] * 5u, size - 5);
  const std::int32_t hash = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
      static_cast<std::uint32_t>(data[3]) << 16 | static_cast<std::uint32_t>(data[4]) << 24);
  const std::span<const std::uint8_t> index = bytes.subspan(5, index_size);
  const std::span<const std::uint8_t> records = bytes.subspan(5 + index_size);
  for (const NodelistEntry& entry : SearchNodelistBytes(records, index, hash)) {
    if (entry.hash != hash) std::abort();
  }
  return 0;
}
