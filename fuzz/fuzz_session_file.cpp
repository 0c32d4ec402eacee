// Feeds arbitrary bytes to the PSESSION.DAT parser: a record it takes must be written out
// again and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "intake/lifecycle/packet_session.h"

using poread::intake::ParseSessionFile;
using poread::intake::SessionFileText;
using poread::intake::SessionRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<SessionRecord> record = ParseSessionFile(text);
  if (!record) return 0;
  std::string error;
  const std::string written = SessionFileText(*record, &error);
  if (written.empty()) return 0;  // a line holding a line break does not fit the form
  const std::optional<SessionRecord> again = ParseSessionFile(written);
  if (!again || !(*again == *record)) std::abort();
  return 0;
}
