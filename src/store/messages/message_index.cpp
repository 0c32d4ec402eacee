/*
 * Packs index entries into 11-byte elements and keeps them in a one-column array. Get and Put turn
 * the caller's 1-based number into a 0-based row, and the bulk operations are loops over that
 * pair: decode a copy, change one byte of it, encode it back. Whatever replaces, resizes or writes
 * the array also raises one shared counter, which lets a holder of copied entries notice that they
 * may be stale.
 */
#include "store/messages/message_index.h"

#include <array>
#include <utility>

#include "platform/data/byte_io.h"

namespace poread::store {
namespace {

using Element = std::array<std::uint8_t, kIndexEntrySize>;

}  // namespace

// Fields are written one by one at fixed offsets because the layout has no padding: BundlePos
// starts at the odd offset 7. DecodeIndexEntry must use the same offsets.
void EncodeIndexEntry(const IndexEntry& entry, std::span<std::uint8_t, kIndexEntrySize> out) {
  platform::SetI16(out, 0, entry.Conference);
  platform::SetU16(out, 2, entry.MsgNumber);
  platform::SetU8(out, 4, static_cast<std::uint8_t>(entry.MailKind));
  platform::SetU8(out, 5, entry.Status);
  platform::SetU8(out, 6, entry.Marks);
  platform::SetU32(out, 7, static_cast<std::uint32_t>(entry.BundlePos));
}

IndexEntry DecodeIndexEntry(std::span<const std::uint8_t, kIndexEntrySize> in) {
  IndexEntry e;
  e.Conference = platform::GetI16(in, 0);
  e.MsgNumber = platform::GetU16(in, 2);
  e.MailKind = static_cast<char>(platform::GetU8(in, 4));
  e.Status = platform::GetU8(in, 5);
  e.Marks = platform::GetU8(in, 6);
  e.BundlePos = static_cast<std::int32_t>(platform::GetU32(in, 7));
  return e;
}

int MessageIndex::Create(std::int32_t count) {
  ++changes_;
  // Cast to unsigned, a negative count would ask for billions of rows, so it is refused here,
  // after dropping the old entries.
  if (count < 0) {
    array_.Free();
    return platform::kArrayBadDimensions;
  }
  return array_.Create(static_cast<std::uint32_t>(count), 1, kIndexEntrySize);
}

void MessageIndex::Free() {
  ++changes_;
  array_.Free();
}

int MessageIndex::Resize(std::int32_t count) {
  ++changes_;
  // Unlike Create, a negative count leaves the present entries in place.
  if (count < 0) return platform::kArrayBadDimensions;
  if (!array_.allocated()) return Create(count);
  return array_.ResizeRows(static_cast<std::uint32_t>(count));
}

int MessageIndex::Get(std::int32_t n, IndexEntry& entry) const {
  Element raw{};
  // n - 1 as unsigned turns 0 and negative numbers into rows far out of range.
  int rc = array_.Get(static_cast<std::uint32_t>(n) - 1u, 0, raw);
  entry = DecodeIndexEntry(raw);
  return rc;
}

int MessageIndex::Put(std::int32_t n, const IndexEntry& entry) {
  Element raw{};
  EncodeIndexEntry(entry, raw);
  // Raised before the result is known, so a failed Put counts as a change too.
  ++changes_;
  return array_.Put(static_cast<std::uint32_t>(n) - 1u, 0, raw);
}

void MessageIndex::SetAllMarks(std::uint8_t marks) {
  IndexEntry e;
  for (std::int32_t n = 1; n <= MsgCount(); ++n) {
    Get(n, e);
    e.Marks = marks;
    Put(n, e);
  }
}

void MessageIndex::ChangeStatus(std::uint8_t bits, bool set) {
  IndexEntry e;
  for (std::int32_t n = 1; n <= MsgCount(); ++n) {
    Get(n, e);
    e.Status = set ? static_cast<std::uint8_t>(e.Status | bits)
                   : static_cast<std::uint8_t>(e.Status & ~bits);
    Put(n, e);
  }
}

void MessageIndex::ChangeMarksWhereStatus(std::uint8_t bits, bool set, std::uint8_t status_bits) {
  IndexEntry e;
  for (std::int32_t n = 1; n <= MsgCount(); ++n) {
    Get(n, e);
    // All the asked bits must be present: with status_bits 0x03, a Status of 0x01 does not match.
    // With status_bits 0 every entry matches.
    if ((e.Status & status_bits) == status_bits) {
      e.Marks = set ? static_cast<std::uint8_t>(e.Marks | bits)
                    : static_cast<std::uint8_t>(e.Marks & ~bits);
    }
    Put(n, e);
  }
}

void MessageIndex::ChangeMarksOfEntries(std::span<const std::int32_t> entry_numbers,
                                        std::uint8_t bits, bool set) {
  IndexEntry e;
  for (std::int32_t n : entry_numbers) {
    // A number listed twice does no harm, since setting or clearing the same bits again changes
    // nothing.
    if (n < 1 || n > MsgCount()) continue;
    Get(n, e);
    e.Marks = set ? static_cast<std::uint8_t>(e.Marks | bits)
                  : static_cast<std::uint8_t>(e.Marks & ~bits);
    Put(n, e);
  }
}

int MessageIndex::Adopt(platform::LargeArray array, std::int32_t count) {
  ++changes_;
  array_.Free();
  if (!array.allocated() || array.cols() != 1 || array.element_size() != kIndexEntrySize) {
    return platform::kArrayElementSizeMismatch;
  }
  if (count < 0) return platform::kArrayBadDimensions;
  // The array is resized while still a local, so on failure it is dropped on return and the index
  // stays empty.
  int rc = array.ResizeRows(static_cast<std::uint32_t>(count));
  if (rc != platform::kArrayOk) return rc;
  array_ = std::move(array);
  return platform::kArrayOk;
}

}  // namespace poread::store
