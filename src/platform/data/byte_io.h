#pragma once
// Bounds-checked little-endian access to the fixed records and files we read and write.
//
// Every on-disk number in our formats is little-endian; strings in records are
// length-prefixed (byte 0 = length, then the characters, capacity fixed by the field).
// A ByteReader never reads past its span: a read that does not fit marks the reader as
// failed and yields zeros, so a parser checks ok() once after a record instead of before
// every field. Offsets are 0-based byte positions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

/// Sequential reader over bytes it does not own.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return pos_ <= bytes_.size() ? bytes_.size() - pos_ : 0; }
  /// Moves to an absolute offset; past the end marks the reader failed.
  void Seek(std::size_t offset);
  void Skip(std::size_t count);

  std::uint8_t U8();
  std::uint16_t U16();
  std::int16_t I16();
  std::uint32_t U32();
  std::int32_t I32();
  /// Copies `count` bytes; zeros for any that are missing.
  std::vector<std::uint8_t> Bytes(std::size_t count);
  /// Reads a length-prefixed string field of `capacity` characters (capacity + 1 bytes).
  /// A length byte above the capacity is clamped to the capacity.
  std::string PString(std::size_t capacity);
  /// Reads `count` bytes as text, stopping at the first zero byte (the field is still
  /// consumed whole).
  std::string FixedText(std::size_t count);

 private:
  bool Take(std::size_t count, std::size_t& start);

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

/// Sequential writer that appends to a byte vector it does not own.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v);
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Bytes(std::span<const std::uint8_t> v) { out_.insert(out_.end(), v.begin(), v.end()); }
  /// Writes a length-prefixed string field: capacity + 1 bytes, text cut to the capacity,
  /// unused bytes zero.
  void PString(std::string_view text, std::size_t capacity);
  /// Writes `count` bytes of text, cut or padded with `pad`.
  void FixedText(std::string_view text, std::size_t count, std::uint8_t pad = 0);

 private:
  std::vector<std::uint8_t>& out_;
};

// Random access into a fixed record held as a byte span. Offsets must lie inside the
// span (an assert guards it); records have fixed layouts, so a bad offset is a bug.

std::uint8_t GetU8(std::span<const std::uint8_t> rec, std::size_t offset);
std::uint16_t GetU16(std::span<const std::uint8_t> rec, std::size_t offset);
std::int16_t GetI16(std::span<const std::uint8_t> rec, std::size_t offset);
std::uint32_t GetU32(std::span<const std::uint8_t> rec, std::size_t offset);
void SetU8(std::span<std::uint8_t> rec, std::size_t offset, std::uint8_t v);
void SetU16(std::span<std::uint8_t> rec, std::size_t offset, std::uint16_t v);
void SetI16(std::span<std::uint8_t> rec, std::size_t offset, std::int16_t v);
void SetU32(std::span<std::uint8_t> rec, std::size_t offset, std::uint32_t v);
/// Length-prefixed string of `capacity` characters at `offset` (a length above the
/// capacity is clamped).
std::string GetPString(std::span<const std::uint8_t> rec, std::size_t offset, std::size_t capacity);
/// Stores a length-prefixed string, cut to the capacity. Bytes beyond the new length are
/// left as they were, as the old program did.
void SetPString(std::span<std::uint8_t> rec, std::size_t offset, std::size_t capacity,
                std::string_view text);

}  // namespace poread::platform
