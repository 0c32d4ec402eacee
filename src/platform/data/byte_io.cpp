/*
 * Moves integers and text between byte buffers and C++ values, low byte first. The sequential
 * reader sends its reads through Take, which either hands back a start index and advances or puts
 * the reader into a failed state that nothing here resets. The writer appends to its vector, so
 * field order is call order. The free functions address a record by offset instead and keep no
 * position.
 */
#include "platform/data/byte_io.h"

#include <algorithm>
#include <cassert>

namespace poread::platform {

void ByteReader::Seek(std::size_t offset) {
  // Landing exactly on the end is allowed. A later Seek to a good offset moves the position but
  // leaves the reader failed, so the next read still yields zeros.
  if (offset > bytes_.size()) {
    ok_ = false;
    pos_ = bytes_.size();
    return;
  }
  pos_ = offset;
}

void ByteReader::Skip(std::size_t count) {
  std::size_t start = 0;
  Take(count, start);
}

bool ByteReader::Take(std::size_t count, std::size_t& start) {
  // Comparing with remaining() instead of adding count to pos_ first keeps a huge count from
  // wrapping round. With 3 bytes left, a request for 4 fails and jumps to the end, and start keeps
  // the caller's value.
  if (!ok_ || count > remaining()) {
    ok_ = false;
    pos_ = bytes_.size();
    return false;
  }
  start = pos_;
  pos_ += count;
  return true;
}

std::uint8_t ByteReader::U8() {
  std::size_t s = 0;
  return Take(1, s) ? bytes_[s] : 0;
}

std::uint16_t ByteReader::U16() {
  std::size_t s = 0;
  if (!Take(2, s)) return 0;
  return static_cast<std::uint16_t>(bytes_[s] | (bytes_[s + 1] << 8));
}

std::int16_t ByteReader::I16() {
  // The bits are reinterpreted, so 0xFFFE becomes -2.
  return static_cast<std::int16_t>(U16());
}

std::uint32_t ByteReader::U32() {
  std::size_t s = 0;
  if (!Take(4, s)) return 0;
  // Widening before the shift matters: a byte promotes to int, and shifting 0x80 or more by 24
  // would reach its sign bit.
  return static_cast<std::uint32_t>(bytes_[s]) | (static_cast<std::uint32_t>(bytes_[s + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes_[s + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes_[s + 3]) << 24);
}

std::int32_t ByteReader::I32() {
  return static_cast<std::int32_t>(U32());
}

std::vector<std::uint8_t> ByteReader::Bytes(std::size_t count) {
  std::size_t s = 0;
  // All or nothing: with 3 bytes left and 5 asked for, the result is five zeros, not the 3 bytes
  // that were there.
  if (!Take(count, s)) return std::vector<std::uint8_t>(count, 0);
  return {bytes_.begin() + static_cast<std::ptrdiff_t>(s),
          bytes_.begin() + static_cast<std::ptrdiff_t>(s + count)};
}

std::string ByteReader::PString(std::size_t capacity) {
  std::size_t s = 0;
  // The field is consumed whole whatever its length byte says. With capacity 6 and length 3, 7
  // bytes are taken and 3 characters returned.
  if (!Take(capacity + 1, s)) return {};
  std::size_t len = std::min<std::size_t>(bytes_[s], capacity);
  return std::string(reinterpret_cast<const char*>(bytes_.data() + s + 1), len);
}

std::string ByteReader::FixedText(std::size_t count) {
  std::size_t s = 0;
  if (!Take(count, s)) return {};
  std::size_t len = 0;
  while (len < count && bytes_[s + len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(bytes_.data() + s), len);
}

void ByteWriter::U16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void ByteWriter::PString(std::string_view text, std::size_t capacity) {
  std::size_t len = std::min(text.size(), capacity);
  // The length goes into a single byte, so capacity must not exceed 255.
  out_.push_back(static_cast<std::uint8_t>(len));
  out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(len));
  out_.insert(out_.end(), capacity - len, 0);
}

void ByteWriter::FixedText(std::string_view text, std::size_t count, std::uint8_t pad) {
  std::size_t len = std::min(text.size(), count);
  out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(len));
  out_.insert(out_.end(), count - len, pad);
}

std::uint8_t GetU8(std::span<const std::uint8_t> rec, std::size_t offset) {
  // Asserts disappear under NDEBUG, so the caller has to guarantee the range here and in the
  // functions below.
  assert(offset < rec.size());
  return rec[offset];
}

std::uint16_t GetU16(std::span<const std::uint8_t> rec, std::size_t offset) {
  assert(offset + 2 <= rec.size());
  return static_cast<std::uint16_t>(rec[offset] | (rec[offset + 1] << 8));
}

std::int16_t GetI16(std::span<const std::uint8_t> rec, std::size_t offset) {
  return static_cast<std::int16_t>(GetU16(rec, offset));
}

std::uint32_t GetU32(std::span<const std::uint8_t> rec, std::size_t offset) {
  assert(offset + 4 <= rec.size());
  return static_cast<std::uint32_t>(rec[offset]) |
         (static_cast<std::uint32_t>(rec[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(rec[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(rec[offset + 3]) << 24);
}

void SetU8(std::span<std::uint8_t> rec, std::size_t offset, std::uint8_t v) {
  assert(offset < rec.size());
  rec[offset] = v;
}

void SetU16(std::span<std::uint8_t> rec, std::size_t offset, std::uint16_t v) {
  assert(offset + 2 <= rec.size());
  rec[offset] = static_cast<std::uint8_t>(v & 0xFF);
  rec[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

void SetI16(std::span<std::uint8_t> rec, std::size_t offset, std::int16_t v) {
  SetU16(rec, offset, static_cast<std::uint16_t>(v));
}

void SetU32(std::span<std::uint8_t> rec, std::size_t offset, std::uint32_t v) {
  assert(offset + 4 <= rec.size());
  for (int i = 0; i < 4; ++i)
    rec[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::string GetPString(std::span<const std::uint8_t> rec, std::size_t offset,
                       std::size_t capacity) {
  assert(offset + capacity + 1 <= rec.size());
  std::size_t len = std::min<std::size_t>(rec[offset], capacity);
  return std::string(reinterpret_cast<const char*>(rec.data() + offset + 1), len);
}

void SetPString(std::span<std::uint8_t> rec, std::size_t offset, std::size_t capacity,
                std::string_view text) {
  assert(offset + capacity + 1 <= rec.size());
  std::size_t len = std::min(text.size(), capacity);
  // The length is stored after the cut, so GetPString with the same capacity ignores old
  // characters left behind it.
  rec[offset] = static_cast<std::uint8_t>(len);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(len),
            rec.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

}  // namespace poread::platform
