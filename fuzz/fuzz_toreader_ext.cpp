// Reads arbitrary bytes as TOREADER.EXT and applies its AREA flags to a small conference
// table: nothing may crash, the alias keeps its room, and only conferences of the table
// are touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "intake/qwk/toreader_ext.h"
#include "store/messages/packet_description.h"

using namespace poread;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const intake::ToReaderExt ext = intake::ParseToReaderExt(std::span(data, size));
  if (ext.alias.size() > store::kAliasCapacity) std::abort();
  store::ConferenceTable table;
  if (table.Create(3) != 0) std::abort();
  for (std::int32_t i = 0; i < 3; ++i) {
    store::ConferenceRec rec;
    rec.ConfNumber = static_cast<std::int16_t>(1000 + i);
    table.Put(i, rec);
  }
  const std::int32_t found = intake::ApplyAreaFlags(ext, table);
  if (found < 0 || found > static_cast<std::int32_t>(ext.areas.size())) std::abort();
  for (std::int32_t i = 0; i < 3; ++i) {
    if (table.at(i).ConfNumber != 1000 + i) std::abort();
  }
  return 0;
}
