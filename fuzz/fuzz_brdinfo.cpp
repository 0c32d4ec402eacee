// Feeds arbitrary bytes to the brdinfo.dat reader and the mail.dat index walk. The input is
// split in three: brdinfo.dat, extareas.dat and mail.dat (the first two bytes of each part
// give its length). An accepted packet keeps no more conferences than its files announce
// and an index no longer than its message records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "intake/opp/opp_import.h"

using poread::intake::BrdInfo;
using poread::intake::BrdInfoStatus;
using poread::intake::BuildOppIndex;
using poread::intake::MemoryLeadIns;
using poread::intake::ParseBrdInfo;
using poread::intake::TagTitle;

namespace {

std::span<const std::uint8_t> TakePart(std::span<const std::uint8_t>& rest) {
  if (rest.size() < 2) {
    auto all = rest;
    rest = {};
    return all;
  }
  const std::size_t length = rest[0] | (static_cast<std::size_t>(rest[1]) << 8);
  rest = rest.subspan(2);
  const auto part = rest.first(std::min(length, rest.size()));
  rest = rest.subspan(part.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  const auto brdinfo = TakePart(rest);
  const auto extareas = TakePart(rest);
  const auto mail = rest;

  poread::store::PacketDescription d;
  const BrdInfo info = ParseBrdInfo(brdinfo, extareas, d);
  if (info.status != BrdInfoStatus::kOk) return 0;
  if (info.conferences.size() > static_cast<std::size_t>(info.conferences_announced)) std::abort();
  if (info.messages.size() > brdinfo.size() / 5) std::abort();
  for (const auto& rec : info.conferences) TagTitle(rec.Title);

  MemoryLeadIns source(mail);
  poread::store::MessageIndex index;
  if (BuildOppIndex(source, info.messages, index) != 0) return 0;
  if (index.MsgCount() > static_cast<std::int32_t>(info.messages.size())) std::abort();
  return 0;
}
