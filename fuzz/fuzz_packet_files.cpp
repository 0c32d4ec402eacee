// Feeds arbitrary bytes to the readers of the packet list's files: receipt files, the BBS
// information record and the spoken form of a list line. A decoded record must encode to
// an image that decodes to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "intake/packet_list/bbs_info.h"
#include "intake/packet_list/packet_speech.h"
#include "intake/packet_list/receipt_list.h"

using poread::intake::BbsInfoRec;
using poread::intake::DecodeBbsInfo;
using poread::intake::EncodeBbsInfo;
using poread::intake::kBbsInfoSize;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const poread::intake::Receipt& r : poread::intake::ParseReceipts(text)) {
    if (r.reply_name.empty() || r.sent_time.empty()) std::abort();
  }
  poread::intake::PacketLineAnnouncements(
      text, {"%PKT %PD %PT %PS %PREAD", "%RWHEN %RD %RT %RS", "none", "held"});
  if (size >= kBbsInfoSize) {
    const BbsInfoRec rec =
        DecodeBbsInfo(std::span<const std::uint8_t, kBbsInfoSize>(data, kBbsInfoSize));
    const auto image = EncodeBbsInfo(rec);
    const BbsInfoRec again = DecodeBbsInfo(image);
    if (EncodeBbsInfo(again) != image) std::abort();
    if (again.SystemName != rec.SystemName || again.TotalMessages != rec.TotalMessages)
      std::abort();
  }
  return 0;
}
