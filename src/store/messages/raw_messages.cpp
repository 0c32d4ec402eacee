/*
 * Hands out the raw bytes of one message of a bundle, from the file mapping where that covers them
 * and otherwise through a read window. Read finds the message's size in its lead-in or header
 * block, then asks Bytes for the whole. The bytes are a view, not a copy: a later Read may refill
 * the window and overwrite them.
 */
#include "store/messages/raw_messages.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/text/text.h"

namespace poread::store {
namespace {

// Where the block count stands in a QWK header block.
constexpr std::size_t kBlockCountAt = 116;
constexpr std::size_t kBlockCountWidth = 6;
// How much of a mapped bundle is made present ahead of the walk at a time.
constexpr std::size_t kPrefetchBytes = 4u << 20;

}  // namespace

RawMessageReader::RawMessageReader(MessageBundle& bundle, std::size_t window_bytes)
    : bundle_(bundle),
      mapping_(bundle.Map()),
      window_bytes_(std::max<std::size_t>(window_bytes, 64 * 1024)) {}

bool RawMessageReader::Bytes(std::int64_t offset, std::size_t length,
                             std::span<const std::uint8_t>& out) {
  const std::span<const std::uint8_t> mapped = mapping_.bytes();
  // The sign is tested first, since a negative offset would turn into a huge unsigned one.
  if (offset >= 0 && static_cast<std::uint64_t>(offset) + length <= mapped.size()) {
    const auto end = static_cast<std::size_t>(offset) + length;
    if (end > prefetched_to_) {
      // Walks go front to back: have the next stretch made present in one step.
      const std::size_t from = std::max(prefetched_to_, static_cast<std::size_t>(offset));
      mapping_.Prefetch(from, kPrefetchBytes);
      prefetched_to_ = from + kPrefetchBytes;
    }
    out = mapped.subspan(static_cast<std::size_t>(offset), length);
    return true;
  }
  // Past the mapping (the file's end, or no mapping at all): read through the window.
  const std::int64_t end = window_start_ + static_cast<std::int64_t>(window_filled_);
  // With 65536 bytes held from 0, three blocks at 65408 would end at 65792, so the window is
  // refilled from 65408.
  if (offset < window_start_ || offset + static_cast<std::int64_t>(length) > end) {
    // Refill from `offset` on; a message never spans two refills.
    const std::size_t want = std::max(window_bytes_, length);
    if (window_.size() < want) window_.resize(want);
    std::size_t got = 0;
    errno = 0;
    const bool ok = bundle_.ReadAt(offset, std::span<std::uint8_t>(window_.data(), want), got);
    window_start_ = offset;
    // A failed read empties the window, so the next call does not take old bytes for the new
    // offset.
    window_filled_ = ok ? got : 0;
    if (!ok) return false;
  }
  const auto at = static_cast<std::size_t>(offset - window_start_);
  // At the file's end the view is shorter than asked and the result is still true, so callers must
  // compare the size.
  out = std::span<const std::uint8_t>(
      window_.data() + at, std::min(length, window_filled_ - std::min(at, window_filled_)));
  return true;
}

// `bundle_pos` is a byte offset in a kOpp bundle and a block index otherwise. The size is taken
// from `head` before the second Bytes call, which may overwrite what `head` views.
RawMessage RawMessageReader::Read(std::int32_t bundle_pos) {
  errno = 0;
  RawMessage raw;
  auto failed = [&raw](RawMessage::Status status) {
    raw.status = status;
    raw.error = errno != 0 ? errno : kShortReadError;
    return raw;
  };
  std::span<const std::uint8_t> head;
  if (bundle_.family() == BundleFamily::kOpp) {
    if (bundle_pos < 0 || !Bytes(bundle_pos, kLeadInSize, head) || head.size() < kLeadInSize) {
      return failed(RawMessage::Status::kHeaderUnreadable);
    }
    raw.length = DecodeLeadIn(head.first<kLeadInSize>()).Length;
    const std::size_t total = kLeadInSize + raw.length;
    if (!Bytes(bundle_pos, total, raw.bytes)) return failed(RawMessage::Status::kHeaderUnreadable);
    if (raw.bytes.size() < total) return failed(RawMessage::Status::kBodyShort);
    return raw;
  }
  // The product is formed in 64 bits: with 128-byte blocks, block 16777216 already starts at 2^31.
  const std::int64_t offset = std::int64_t{bundle_pos} * kQwkBlockSize;
  if (bundle_pos < 0 || !Bytes(offset, kQwkBlockSize, head) || head.size() < kQwkBlockSize) {
    return failed(RawMessage::Status::kHeaderUnreadable);
  }
  const auto* count_text = reinterpret_cast<const char*>(head.data() + kBlockCountAt);
  const std::string_view count_field =
      platform::TrimBlanksAndNuls(std::string_view(count_text, kBlockCountWidth));
  raw.blocks = std::clamp(DecimalValue(count_field).value_or(0), 0, kQwkMaxBlocks);
  // A count that is empty, zero or no number still reads the header block, while raw.blocks stays
  // 0.
  const std::size_t total = static_cast<std::size_t>(std::max(raw.blocks, 1)) * kQwkBlockSize;
  if (!Bytes(offset, total, raw.bytes)) return failed(RawMessage::Status::kHeaderUnreadable);
  if (raw.bytes.size() < total) {
    // Only whole blocks are kept: of 300 bytes present, 256 remain.
    raw.bytes = raw.bytes.first(raw.bytes.size() - raw.bytes.size() % kQwkBlockSize);
    return failed(RawMessage::Status::kBodyShort);
  }
  return raw;
}

}  // namespace poread::store
