#pragma once
// The message index: one 11-byte IndexEntry per message of the open packet.
//
// The index is a one-column large array (element size 11) built by the importers in
// bundle order, held in memory while the packet is open and saved as MAIL.FDX (see
// mail_fdx.h). It carries the reader's own state of each message (read, replied, listed,
// killed, tagged) and the message's place in the bundle.
//
// Entries are numbered from 1 (entry n is array row n - 1), as everywhere outside the
// array itself. The count is 32-bit in memory; the file form keeps its 16-bit fields.
// Readers work on copies: Get entry n, change the copy, Put it back.

#include <cstdint>
#include <span>

#include "platform/data/large_array.h"

namespace poread::store {

/// Bytes of one entry in memory pages and in MAIL.FDX.
inline constexpr std::uint32_t kIndexEntrySize = 11;

// Bits of IndexEntry::Status.
inline constexpr std::uint8_t stRead = 0x01;     ///< shown in the reader
inline constexpr std::uint8_t stReplied = 0x02;  ///< a stored reply (ordinary or held) exists
inline constexpr std::uint8_t stListed = 0x04;   ///< in the list being built / last search hit

// Bits of IndexEntry::Marks.
inline constexpr std::uint8_t mkKilled = 0x01;  ///< marked for deletion
inline constexpr std::uint8_t mkTagged = 0x20;  ///< tagged

// Values of IndexEntry::MailKind.
inline constexpr char kMailKindDirect = 'D';   ///< addressed to the user
inline constexpr char kMailKindKeyword = 'K';  ///< picked by the user's keywords at the door
inline constexpr char kMailKindOther = ' ';

/// One message of the index. Layout (packed, little-endian): 0 int16 Conference,
/// 2 uint16 MsgNumber, 4 char MailKind, 5 uint8 Status, 6 uint8 Marks, 7 int32 BundlePos.
struct IndexEntry {
  std::int16_t Conference = 0;  ///< never -1 or -2 (those name pseudo-conferences)
  std::uint16_t MsgNumber = 0;  ///< as the packet gives it, shown and compared unsigned
  char MailKind = kMailKindOther;
  std::uint8_t Status = 0;  ///< st* bits
  std::uint8_t Marks = 0;   ///< mk* bits
  /// OPP: byte offset of the message's lead-in in mail.dat. QWK: 0-based 128-byte record
  /// number of its header block in messages.dat.
  std::int32_t BundlePos = 0;

  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

/// The 11 stored bytes of an entry.
void EncodeIndexEntry(const IndexEntry& entry, std::span<std::uint8_t, kIndexEntrySize> out);
/// An entry from its 11 stored bytes.
IndexEntry DecodeIndexEntry(std::span<const std::uint8_t, kIndexEntrySize> in);

/// The index of the open packet. Results are the array facility's codes (0 = success,
/// platform::ArrayError otherwise; texts from platform::ArrayErrorText).
class MessageIndex {
 public:
  /// Replaces the index by `count` zero-filled entries (count may be 0). A failure leaves
  /// an empty index (MsgCount 0).
  int Create(std::int32_t count);
  /// Drops every entry (the packet is closed or the index is replaced).
  void Free();
  /// Changes the number of entries, keeping the first ones; new entries are zero. Used by
  /// importers that made room for more messages than turned out good.
  int Resize(std::int32_t count);

  /// Number of messages; 0 when the packet has no mail or no index exists.
  std::int32_t MsgCount() const { return static_cast<std::int32_t>(array_.rows()); }
  bool exists() const { return array_.allocated(); }

  /// Copies entry n (1-based). Out of range: a zero entry and kArrayRowOutOfRange (after
  /// the program's index error mode has been applied).
  int Get(std::int32_t n, IndexEntry& entry) const;
  /// Stores entry n (1-based).
  int Put(std::int32_t n, const IndexEntry& entry);

  // Bulk operations; each visits entries 1..MsgCount and writes every visited entry back.

  /// Sets every entry's Marks to `marks`.
  void SetAllMarks(std::uint8_t marks);
  /// Sets (`set` true) or clears the `bits` of Status in every entry.
  void ChangeStatus(std::uint8_t bits, bool set);
  /// Sets or clears the Marks `bits` of every entry whose Status has all of `status_bits`.
  void ChangeMarksWhereStatus(std::uint8_t bits, bool set, std::uint8_t status_bits);
  /// Sets or clears the Marks `bits` of the entries named by their 1-based numbers (the
  /// stored index numbers of a message list); numbers out of range are passed over.
  void ChangeMarksOfEntries(std::span<const std::int32_t> entry_numbers, std::uint8_t bits,
                            bool set);

  /// The array behind the index, for saving it in its file form.
  const platform::LargeArray& array() const { return array_; }
  /// Takes over a loaded array as the index (one column of 11-byte elements), cut or
  /// grown to `count` entries. A mismatching array or failure leaves an empty index.
  int Adopt(platform::LargeArray array, std::int32_t count);

  /// Counts the changes to the index (every Put, Create, Resize, Adopt and Free): a
  /// different count than before means the entries may differ.
  std::uint64_t Changes() const { return changes_; }

 private:
  platform::LargeArray array_;
  std::uint64_t changes_ = 0;
};

}  // namespace poread::store
