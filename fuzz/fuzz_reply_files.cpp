// Feeds arbitrary bytes as a QWK reply file and as a stored message, and walks them the
// way a packet opening (splitting an earlier session's replies back) and the reply
// packet builder (converting stored replies) do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "outbound/qwk/qwk_reply_file.h"
#include "outbound/replies/stored_reply_reader.h"

using namespace poread;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  // The reply file: every message read must lie inside the file, and what is split back
  // must read back as a stored message that converts again.
  const outbound::QwkReplyRead read = outbound::ReadQwkReplyFile(bytes);
  if (read.damaged && read.damaged_at + read.lost_bytes != size) std::abort();
  for (const outbound::QwkReply& reply : read.replies) {
    if ((reply.first_block + reply.blocks) * store::kQwkBlockSize > size) std::abort();
    const std::vector<std::uint8_t> stored =
        outbound::StoredFileOfQwk(reply, outbound::kQwkDefaultLineEnd);
    if (!outbound::ParseStoredReply(stored)) std::abort();
    const std::vector<std::uint8_t> blocks = outbound::QwkReplyBlocks(
        stored, reply.conference, platform::DateTime{}, outbound::kQwkDefaultLineEnd);
    if (blocks.empty() || blocks.size() % store::kQwkBlockSize != 0) std::abort();
    outbound::QwkReplyKey(reply, outbound::kQwkDefaultLineEnd);
  }

  // The bytes as a stored message: taken apart, its header values read, converted.
  if (const std::optional<outbound::StoredReply> stored = outbound::ParseStoredReply(bytes)) {
    outbound::OutboundHeaderOf(*stored, 1, 1);
    const std::vector<std::uint8_t> blocks =
        outbound::QwkReplyBlocks(bytes, 1, platform::DateTime{}, outbound::kQwkDefaultLineEnd);
    if (blocks.size() % store::kQwkBlockSize != 0) std::abort();
    outbound::StoredReplyKey(bytes, 1, outbound::kQwkDefaultLineEnd);
  } else if (size >= store::kStoredHeaderSize) {
    std::abort();
  }
  return 0;
}
