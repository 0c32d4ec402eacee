#pragma once
// Raw messages of the open bundle, read through a window of the file, for the walks that
// visit every message in bundle order (search, mail removal): each message costs no read
// of its own, and the file is read once, front to back: straight from its mapping where the
// system allows one, else in large pieces.
//
// A raw message is what the bundle holds for it:
//   OPP: the 14-byte lead-in and the L bytes it announces;
//   QWK: the header block and its text blocks (the block count read as MessageBundle
//        does: trimmed decimal, at most 511, a count that is not a number or below 1 is
//        the header block alone).
// Positions are the index entries' BundlePos (byte offsets for OPP, 0-based records for
// QWK). The bytes handed out stay valid until the next Read.

#include <cstdint>
#include <span>
#include <vector>

#include "store/messages/message_bundle.h"

namespace poread::store {

/// The error code of a read that found the file shorter than the message says: the disk
/// read error of the original program's runtime.
inline constexpr int kShortReadError = 100;

/// One raw message, or why it could not be had.
struct RawMessage {
  enum class Status : std::uint8_t {
    kOk,
    kHeaderUnreadable,  ///< the lead-in or header block is not wholly there
    kBodyShort,         ///< the file ends inside the message: `bytes` holds what is there
  };
  Status status = Status::kOk;
  int error = 0;  ///< errno of a failed read, or kShortReadError
  std::span<const std::uint8_t> bytes;
  /// QWK: the block count the header names (after the rules above); OPP: 0.
  std::int32_t blocks = 0;
  /// OPP: the lead-in's length field L; QWK: 0.
  std::uint16_t length = 0;
};

class RawMessageReader {
 public:
  /// Reads from `bundle`, which must stay open while the reader is used.
  explicit RawMessageReader(MessageBundle& bundle, std::size_t window_bytes = 1u << 20);

  /// The raw message at `bundle_pos`.
  RawMessage Read(std::int32_t bundle_pos);

 private:
  // `length` bytes at `offset` (fewer at the end of the file); false on a read error.
  bool Bytes(std::int64_t offset, std::size_t length, std::span<const std::uint8_t>& out);

  MessageBundle& bundle_;
  platform::FileMapping mapping_;
  std::size_t prefetched_to_ = 0;
  std::size_t window_bytes_;
  std::vector<std::uint8_t> window_;
  std::int64_t window_start_ = 0;
  std::size_t window_filled_ = 0;
};

}  // namespace poread::store
