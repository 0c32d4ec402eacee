#pragma once
// The conferences of the open packet: the conference table and the conference counters.
//
// The importers turn a packet's list of conferences (message areas) into the table, one
// ConferenceRec per conference in control-file order, and set up one counter element per
// conference. The counters hold, per conference, how many messages the index holds and
// how many of them have been read; the tally rebuilds them from the message index.
//
// Positions: table records are 0-based (record i), as are counter elements. Counter
// element 0 belongs to the pseudo-conference -2 ("Keyword Mail"), element 1 to -1
// ("Personal Mail"); element 2 + i is created for table record i, and a record keeps its
// element in CounterSlot when the table is later sorted. Conference numbers themselves are
// the packet's own numbers (IndexEntry::Conference).
//
// Counts are 32-bit in memory. Both structures live from packet open to packet close;
// the session owns them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages/message_index.h"

namespace poread::store {

// Capacities of the ConferenceRec texts.
inline constexpr std::size_t kConfTitleCapacity = 80;
inline constexpr std::size_t kConfEchoTagCapacity = 50;
inline constexpr std::size_t kConfNetDomainCapacity = 30;
inline constexpr std::size_t kConfModeratorCapacity = 35;
inline constexpr std::size_t kConfExtraCapacity = 10;
inline constexpr std::size_t kShortNameCapacity = 20;

// Bits of ConferenceRec::PA (how the sender name of a new message is chosen).
inline constexpr std::uint16_t paEditable = 1;   ///< the sender name may be edited
inline constexpr std::uint16_t paLoginName = 2;  ///< the sender is the login name
inline constexpr std::uint16_t paAlias = 4;      ///< the sender is the alias

// Bits of ConferenceRec::AN (area attributes).
inline constexpr std::uint16_t anNet = 1;
inline constexpr std::uint16_t anReceipts = 2;
inline constexpr std::uint16_t anPrivateOnly = 4;
inline constexpr std::uint16_t anPublicOnly = 8;  ///< with anPrivateOnly: read only
inline constexpr std::uint16_t anAnonymous = 16;
inline constexpr std::uint16_t anEcho = 32;
inline constexpr std::uint16_t anAlias = 64;

// Bits of ConferenceRec::PF (door flags).
inline constexpr std::uint8_t pfTaglines = 1;
inline constexpr std::uint8_t pfForwarding = 2;
inline constexpr std::uint8_t pfFileEnclosures = 8;
inline constexpr std::uint8_t pfNoKludges = 16;
inline constexpr std::uint8_t pfNoHighBit = 32;
inline constexpr std::uint8_t pfInternet = 64;
inline constexpr std::uint8_t pfUsenet = 128;

// Bits of ConferenceRec::PacketAttr (the packet's raw area attribute byte).
inline constexpr std::uint8_t paNetmailArea = 1;

/// The pseudo-conferences of the counters.
inline constexpr std::int16_t kKeywordMailConference = -2;
inline constexpr std::int16_t kPersonalMailConference = -1;
/// What FindElement returns for a conference without a counter element.
inline constexpr std::int32_t kNoCounterElement = -999;
/// The long name of a conference that is not in the table.
inline constexpr std::string_view kUnknownConferenceName = "Mail Forum";

/// One conference. Memory only; texts hold at most their capacity in characters.
struct ConferenceRec {
  std::int16_t DoorValue = 0;  ///< first word of an OPP conference record; 0 otherwise
  std::int16_t ConfNumber = 0;
  std::string Title;      ///< at most 80; "(" tag ") " name when an echo tag was given
  std::string EchoTag;    ///< at most 50
  std::string NetDomain;  ///< at most 30
  std::string Moderator;  ///< at most 35; the BBS sysop unless the packet names one
  std::string ExtraText;  ///< at most 10; shown after the number in the information window
  std::uint16_t PA = 0;   ///< pa* bits
  std::uint16_t AN = 0;   ///< an* bits
  std::uint8_t ReaderSelected = 0;  ///< nonzero: selected in the reader (space bar)
  std::uint8_t DoorByte = 0;        ///< door value, carried
  std::uint8_t PF = 0;              ///< pf* bits
  std::uint8_t DoorSelected = 0;    ///< nonzero: selected at the mail door
  std::uint8_t PacketAttr = 0;      ///< raw area attribute byte; paNetmailArea
  std::int16_t CounterSlot = 0;     ///< counter element of this conference (2-based)

  friend bool operator==(const ConferenceRec&, const ConferenceRec&) = default;
};

/// Largest table the program creates. Conference numbers are 16-bit, so no packet can
/// name more distinct conferences.
inline constexpr std::int32_t kMaxConferences = 65536;

/// The conference table. Results are the large-array facility's codes (0 success,
/// platform::ArrayError otherwise).
class ConferenceTable {
 public:
  /// Replaces the table by `count` zero-filled records (0..kMaxConferences). Fails with
  /// kArrayNoMemory when the memory cannot be had and kArrayBadDimensions for a count
  /// outside that range; the table then does not exist.
  int Create(std::int32_t count);
  /// Drops the table (the packet is closed).
  void Free();
  /// Cuts the table to its first `count` records (an importer that made room for more
  /// conferences than the packet turned out to describe). Larger counts change nothing.
  void Shrink(std::int32_t count);

  /// False before Create and after Free: no packet is open, every Find fails.
  bool exists() const { return exists_; }
  std::int32_t ConfCount() const { return static_cast<std::int32_t>(records_.size()); }

  /// Copies record i (0-based); out of range gives a zero record and kArrayRowOutOfRange.
  int Get(std::int32_t i, ConferenceRec& rec) const;
  /// Stores record i (0-based); texts are cut to their capacities.
  int Put(std::int32_t i, const ConferenceRec& rec);
  /// Record i without copying; i must be in range.
  const ConferenceRec& at(std::int32_t i) const;

  /// The position of conference `number` (linear search from record 0); nothing when
  /// the number is negative, absent, or no table exists.
  std::optional<std::int32_t> Find(std::int32_t number) const;

  /// The packet attribute byte of conference `number`, 0 when it is not in the table.
  std::uint8_t PacketAttrOf(std::int32_t number) const;

  /// Sorts the records: conferences selected at the door first, then by number. The key
  /// of a record is "0" (selected) or "1" followed by its number in decimal, left-padded
  /// with "0" to 6 characters, compared as text; equal keys keep their order. False when
  /// the memory for sorting could not be had: the order is then unchanged.
  bool Sort();

 private:
  std::vector<ConferenceRec> records_;
  bool exists_ = false;
};

/// The two names of a conference.
struct ConferenceNames {
  std::string long_name;   ///< at most 80
  std::string short_name;  ///< at most 20
};
/// `ShortName`: for a conference not in the table "Mail Forum" and an empty short name;
/// otherwise the long name is the title and the short name is, by precedence, the echo
/// tag, else the part of the title from its first "(" up to and including the next ")"
/// (to the end when there is none), else the title; each cut to 20.
ConferenceNames ShortName(const ConferenceTable& table, std::int32_t number);

/// One counter element.
struct ConfCounter {
  std::int16_t Conference = 0;
  std::int32_t Total = 0;
  std::int32_t Read = 0;

  friend bool operator==(const ConfCounter&, const ConfCounter&) = default;
};

/// Totals of one conference.
struct ConfTotals {
  std::int32_t total = 0;
  std::int32_t read = 0;
  friend bool operator==(const ConfTotals&, const ConfTotals&) = default;
};

/// The conference counters: `conf_count` + 2 elements, see the top of this file.
class ConfCounters {
 public:
  /// Replaces the counters by elements for `conf_count` conferences: element 0 is (-2, 0,
  /// 0), element 1 is (-1, 0, 0), the others (0, 0, 0) until SetSlot names them. Returns
  /// an array facility code.
  int Create(std::int32_t conf_count);
  void Free();
  bool exists() const { return !elements_.empty(); }
  /// Number of elements (conf_count + 2), 0 when none exist.
  std::int32_t size() const { return static_cast<std::int32_t>(elements_.size()); }

  /// Names element `slot` (2-based for conferences) as conference `number` with zero
  /// counts. Out of range: nothing happens and kArrayRowOutOfRange is returned.
  int SetSlot(std::int32_t slot, std::int16_t number);

  /// The element of conference `number` (linear search), or kNoCounterElement.
  std::int32_t FindElement(std::int32_t number) const;
  /// The element `i`; a zero element when out of range.
  ConfCounter Element(std::int32_t i) const;
  /// (total, read) of conference `number`; zeros when it has no element.
  ConfTotals Get(std::int32_t number) const;
  /// Sets (total, read) of conference `number`; nothing when it has no element.
  void Set(std::int32_t number, ConfTotals totals);
  /// Adds to (total, read) of conference `number`; nothing when it has no element.
  void Add(std::int32_t number, std::int32_t d_total, std::int32_t d_read);
  /// Adds to (total, read) of element `i`; nothing when out of range.
  void AddToElement(std::int32_t i, std::int32_t d_total, std::int32_t d_read);
  /// Zeroes every count; the conference numbers stay.
  void ZeroAll();

 private:
  std::vector<ConfCounter> elements_;
};

/// What the tally found besides the counts.
struct TallyResult {
  /// Some entry was already read: the packet has been read before (the caller then lets
  /// "Skip Auto Bulletins" decide whether the automatic bulletins show).
  bool any_read = false;
};

/// The tally, run after import, after mail removal and when the index is reloaded: zeroes
/// the counts, then for every entry 1..MsgCount clears stListed (writing the entry back)
/// and counts it for its conference, and for conference -1 when its MailKind is 'D' or
/// 'K'. Entries of a conference without a counter element are counted nowhere.
/// Conference -2 is left for keyword-mail reading to count.
TallyResult Tally(MessageIndex& index, ConfCounters& counters);

/// The reading statistics of the index as the BBS information file keeps them.
struct IndexStatistics {
  std::int32_t total = 0;
  std::int32_t read = 0;
  std::int32_t personal = 0;       ///< entries with MailKind 'D'
  std::int32_t personal_read = 0;  ///< read ones among those
};
IndexStatistics CountStatistics(const MessageIndex& index);

}  // namespace poread::store
