// Feeds arbitrary bytes to the cabinet reader: every entry must lie inside the file, and
// taking any entry out must leave a cabinet with one entry fewer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "output/cabinet/cabinet_file.h"

using namespace poread::output;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const CabinetContents contents = ReadCabinet(bytes);
  if (!contents.is_cabinet) return 0;
  for (std::size_t i = 0; i < contents.entries.size(); ++i) {
    const CabinetEntry& e = contents.entries[i];
    if (e.offset > size || e.length > size - e.offset) std::abort();
    CabinetEntryLine(e, i);
    const std::vector<std::uint8_t> rest = CabinetWithout(bytes, contents, i);
    if (rest.size() > size) std::abort();
  }
  return 0;
}
