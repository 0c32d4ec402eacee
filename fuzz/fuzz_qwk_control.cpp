// Feeds arbitrary bytes as CONTROL.DAT and as HEADERS.DAT, and builds the conference table
// from what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "intake/qwk/qwk_import.h"
#include "store/messages/qwk_long_headers.h"

using namespace poread;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  intake::QwkControlOptions options;
  options.netmail_conference = 0;
  const intake::QwkControl control = intake::ParseControlDat(bytes, options);
  if (control.bbs_name.size() > 60 || control.packet_id.size() > 8 ||
      control.user_name.size() > 35 || control.auto_bulletins.size() > 2) {
    std::abort();
  }
  // Every conference comes from a line of its own: a claim in a short file costs nothing.
  if (control.conferences.size() > size) std::abort();
  for (std::size_t i = 0; i < control.conferences.size(); ++i) {
    const store::ConferenceRec& rec = control.conferences[i];
    if (rec.CounterSlot != static_cast<std::int16_t>(2 + i) || rec.Title.size() > 80) std::abort();
  }
  store::ConferenceTable table;
  store::ConfCounters counters;
  if (intake::BuildConferenceTable(control, table, counters) == 0 &&
      table.ConfCount() != static_cast<std::int32_t>(control.conferences.size())) {
    std::abort();
  }

  const store::QwkLongHeaders headers = store::QwkLongHeaders::Parse(bytes, 64);
  store::MsgHeader header;
  header.Subject = "S";
  for (std::int32_t block = 0; block < 64; ++block) headers.Apply(block, header);
  if (header.Subject.size() > store::kSubjectCapacity) std::abort();
  return 0;
}
