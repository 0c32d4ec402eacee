// Reads arbitrary bytes as HEADERS.DAT (with a block limit from the first bytes) and checks
// what the result must be: every section a block below the limit, every value within its
// room, and completing a header never taking it beyond its capacities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "store/messages/qwk_long_headers.h"

using namespace poread::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int64_t limit = data[0] * 256 + data[1];
  const QwkLongHeaders headers = QwkLongHeaders::Parse(std::span(data + 2, size - 2), limit);
  for (std::int32_t block = 0; block < (limit == 0 ? 2048 : limit + 2); ++block) {
    const QwkLongHeader* h = headers.Find(block);
    if (h == nullptr) continue;
    if (limit > 0 && block >= limit) std::abort();
    for (const std::string* v : {&h->Subject, &h->To, &h->From, &h->MessageId, &h->InReplyTo}) {
      if (v->size() > kLongValueCapacity) std::abort();
    }
    MsgHeader header;
    header.To = "A";
    header.From = "B";
    header.Subject = "C";
    headers.Apply(block, header);
    ConvertHeaderTexts(headers.CharsetOf(block), header);
    if (header.To.size() > kToCapacity || header.From.size() > kFromCapacity ||
        header.Subject.size() > kSubjectCapacity || header.DateText.size() > kDateTextCapacity) {
      std::abort();
    }
  }
  return 0;
}
