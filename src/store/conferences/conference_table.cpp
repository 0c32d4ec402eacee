/*
 * Holds the open packet's conferences and their message counts, and rebuilds those counts from the
 * message index. The table and the counters are separate arrays: Tally finds counter elements by
 * conference number and does not consult the table, so sorting the table leaves the counts where
 * they are. Lookups are linear and the first match wins, so a later record with a duplicate number
 * is not found. Both arrays must be created, and the counter slots named, before a tally can count
 * by conference; without them lookups find nothing and writes change nothing.
 */
#include "store/conferences/conference_table.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "platform/data/large_array.h"
#include "platform/text/text.h"

namespace poread::store {

namespace {

// Numbers and flags pass through unchanged. Put is the one way to store a record from outside, so
// fitting there keeps the text limits true for the whole table.
ConferenceRec Fitted(const ConferenceRec& rec) {
  ConferenceRec out = rec;
  out.Title = platform::Cut(rec.Title, kConfTitleCapacity);
  out.EchoTag = platform::Cut(rec.EchoTag, kConfEchoTagCapacity);
  out.NetDomain = platform::Cut(rec.NetDomain, kConfNetDomainCapacity);
  out.Moderator = platform::Cut(rec.Moderator, kConfModeratorCapacity);
  out.ExtraText = platform::Cut(rec.ExtraText, kConfExtraCapacity);
  return out;
}

// Padding makes text order agree with numeric order for numbers from 0 up. Conference 42 selected
// at the door gives "0000042" and unselected conference 7 gives "1000007", so 42 comes first;
// without padding "10" would sort before "9".
std::string SortKey(const ConferenceRec& rec) {
  std::string number = std::to_string(rec.ConfNumber);
  if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
  return (rec.DoorSelected != 0 ? "0" : "1") + number;
}

}  // namespace

int ConferenceTable::Create(std::int32_t count) {
  // The old table goes first, so a bad count or a lack of memory leaves no table rather than the
  // previous one.
  Free();
  if (count < 0 || count > kMaxConferences) return platform::kArrayBadDimensions;
  try {
    records_.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    records_.clear();
    records_.shrink_to_fit();
    return platform::kArrayNoMemory;
  }
  // A flag is needed because a table created with 0 records is empty and yet exists.
  exists_ = true;
  return platform::kArrayOk;
}

void ConferenceTable::Free() {
  records_.clear();
  // clear() alone keeps the capacity; this asks for the memory to be given back.
  records_.shrink_to_fit();
  exists_ = false;
}

void ConferenceTable::Shrink(std::int32_t count) {
  // A count of 0 empties the table, but it still exists.
  if (count >= 0 && count < ConfCount()) records_.resize(static_cast<std::size_t>(count));
}

int ConferenceTable::Get(std::int32_t i, ConferenceRec& rec) const {
  if (i < 0 || i >= ConfCount()) {
    // The caller's record is overwritten, so a caller that ignores the code does not go on with
    // the previous record's data.
    rec = ConferenceRec{};
    return platform::kArrayRowOutOfRange;
  }
  rec = records_[static_cast<std::size_t>(i)];
  return platform::kArrayOk;
}

int ConferenceTable::Put(std::int32_t i, const ConferenceRec& rec) {
  if (i < 0 || i >= ConfCount()) return platform::kArrayRowOutOfRange;
  records_[static_cast<std::size_t>(i)] = Fitted(rec);
  return platform::kArrayOk;
}

// The range check is an assert and is gone in builds with NDEBUG, so the caller must know that i
// is valid. The reference ends when the table is recreated, freed, sorted or shrunk below i.
const ConferenceRec& ConferenceTable::at(std::int32_t i) const {
  assert(i >= 0 && i < ConfCount());
  return records_[static_cast<std::size_t>(i)];
}

std::optional<std::int32_t> ConferenceTable::Find(std::int32_t number) const {
  // Negative numbers belong to the pseudo-conferences, which live in the counters and not in this
  // table.
  if (!exists_ || number < 0) return std::nullopt;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].ConfNumber == number) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

std::uint8_t ConferenceTable::PacketAttrOf(std::int32_t number) const {
  const auto pos = Find(number);
  // An absent conference and one without attribute bits both give 0; use Find to tell them apart.
  return pos ? records_[static_cast<std::size_t>(*pos)].PacketAttr : 0;
}

// Sorts small pairs of key and old position, then moves the records into place in one pass.
// Allocations that can fail come first, while records_ is still untouched, which is why a false
// result leaves the order unchanged.
bool ConferenceTable::Sort() {
  std::vector<std::pair<std::string, std::int32_t>> keyed;
  std::vector<ConferenceRec> sorted;
  try {
    keyed.reserve(records_.size());
    sorted.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
      keyed.emplace_back(SortKey(records_[i]), static_cast<std::int32_t>(i));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, i] : keyed)
    sorted.push_back(std::move(records_[static_cast<std::size_t>(i)]));
  records_ = std::move(sorted);
  return true;
}

ConferenceNames ShortName(const ConferenceTable& table, std::int32_t number) {
  ConferenceNames names{std::string(kUnknownConferenceName), std::string()};
  const auto pos = table.Find(number);
  if (!pos) return names;
  const ConferenceRec& rec = table.at(*pos);
  names.long_name = rec.Title;
  if (!rec.EchoTag.empty()) {
    names.short_name = platform::Cut(rec.EchoTag, kShortNameCapacity);
    return names;
  }
  const auto open = rec.Title.find('(');
  if (open == std::string::npos) {
    names.short_name = platform::Cut(rec.Title, kShortNameCapacity);
    return names;
  }
  // The search starts at the opening bracket, so a ")" earlier in the title does not count.
  const auto close = rec.Title.find(')', open);
  const std::string_view title = rec.Title;
  // Both brackets are kept: in "Sales (Europe) old" they stand at 6 and 13, so 13 - 6 + 1 = 8
  // characters give "(Europe)".
  const auto part =
      close == std::string::npos ? title.substr(open) : title.substr(open, close - open + 1);
  names.short_name = platform::Cut(part, kShortNameCapacity);
  return names;
}

int ConfCounters::Create(std::int32_t conf_count) {
  Free();
  if (conf_count < 0 || conf_count > kMaxConferences) return platform::kArrayBadDimensions;
  try {
    // Three conferences give five elements, with 2 to 4 for the conferences. Those start with
    // number 0, so until SetSlot names them a lookup of conference 0 finds element 2.
    elements_.resize(static_cast<std::size_t>(conf_count) + 2);
  } catch (const std::bad_alloc&) {
    Free();
    return platform::kArrayNoMemory;
  }
  elements_[0].Conference = kKeywordMailConference;
  elements_[1].Conference = kPersonalMailConference;
  return platform::kArrayOk;
}

void ConfCounters::Free() {
  elements_.clear();
  elements_.shrink_to_fit();
}

int ConfCounters::SetSlot(std::int32_t slot, std::int16_t number) {
  // Just the array bounds are checked. Naming conferences must start at slot 2, or the
  // pseudo-conferences in 0 and 1 are overwritten.
  if (slot < 0 || slot >= size()) return platform::kArrayRowOutOfRange;
  elements_[static_cast<std::size_t>(slot)] = ConfCounter{number, 0, 0};
  return platform::kArrayOk;
}

// Unlike the table's Find this accepts negative numbers, which is how -1 and -2 reach their
// elements.
std::int32_t ConfCounters::FindElement(std::int32_t number) const {
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i].Conference == number) return static_cast<std::int32_t>(i);
  }
  return kNoCounterElement;
}

ConfCounter ConfCounters::Element(std::int32_t i) const {
  if (i < 0 || i >= size()) return ConfCounter{};
  return elements_[static_cast<std::size_t>(i)];
}

ConfTotals ConfCounters::Get(std::int32_t number) const {
  const std::int32_t i = FindElement(number);
  if (i == kNoCounterElement) return {};
  const auto& e = elements_[static_cast<std::size_t>(i)];
  return {e.Total, e.Read};
}

void ConfCounters::Set(std::int32_t number, ConfTotals totals) {
  const std::int32_t i = FindElement(number);
  if (i == kNoCounterElement) return;
  auto& e = elements_[static_cast<std::size_t>(i)];
  e.Total = totals.total;
  e.Read = totals.read;
}

void ConfCounters::Add(std::int32_t number, std::int32_t d_total, std::int32_t d_read) {
  const std::int32_t i = FindElement(number);
  if (i == kNoCounterElement) return;
  auto& e = elements_[static_cast<std::size_t>(i)];
  // The changes are signed and the sums are not limited, so negative values take messages off
  // again.
  e.Total += d_total;
  e.Read += d_read;
}

void ConfCounters::AddToElement(std::int32_t i, std::int32_t d_total, std::int32_t d_read) {
  // This also stops kNoCounterElement, which is negative, so a FindElement result can be passed in
  // unchecked.
  if (i < 0 || i >= size()) return;
  auto& e = elements_[static_cast<std::size_t>(i)];
  e.Total += d_total;
  e.Read += d_read;
}

void ConfCounters::ZeroAll() {
  for (auto& e : elements_) {
    e.Total = 0;
    e.Read = 0;
  }
}

// An entry can count twice: a read one of kind 'D' in conference 12 adds one total and one read
// both to the personal element and to conference 12. Index entries are numbered from 1, unlike
// table records and counter elements.
TallyResult Tally(MessageIndex& index, ConfCounters& counters) {
  TallyResult result;
  counters.ZeroAll();
  const std::int32_t personal = counters.FindElement(kPersonalMailConference);
  std::int32_t previous_conference = kNoCounterElement;
  std::int32_t element = kNoCounterElement;
  const std::int32_t count = index.MsgCount();
  for (std::int32_t n = 1; n <= count; ++n) {
    IndexEntry entry;
    // An entry that cannot be fetched is neither counted nor written back.
    if (index.Get(n, entry) != 0) continue;
    entry.Status = static_cast<std::uint8_t>(entry.Status & ~stListed);
    const bool read = (entry.Status & stRead) != 0;
    if (read) result.any_read = true;
    if (entry.MailKind == kMailKindDirect || entry.MailKind == kMailKindKeyword) {
      counters.AddToElement(personal, 1, read ? 1 : 0);
    }
    // The linear search runs just when the conference changes, so 5000 entries in 10 runs of equal
    // numbers cost 10 searches. A missing element is remembered in the same way.
    if (entry.Conference != previous_conference) {
      previous_conference = entry.Conference;
      // The pseudo-conferences are never stored in the index; a stray -1 or -2 must not
      // be counted as one of them.
      element = entry.Conference < 0 ? kNoCounterElement : counters.FindElement(entry.Conference);
    }
    if (element != kNoCounterElement) counters.AddToElement(element, 1, read ? 1 : 0);
    index.Put(n, entry);
  }
  return result;
}

// Unlike Tally this leaves the index unchanged, counts entries whose conference has no counter
// element, and takes just kind 'D' as personal. Its figures can therefore differ from the
// counters: a 'K' entry adds to Tally's personal element but here to the total alone.
IndexStatistics CountStatistics(const MessageIndex& index) {
  IndexStatistics stats;
  const std::int32_t count = index.MsgCount();
  for (std::int32_t n = 1; n <= count; ++n) {
    IndexEntry entry;
    if (index.Get(n, entry) != 0) continue;
    const bool read = (entry.Status & stRead) != 0;
    ++stats.total;
    if (read) ++stats.read;
    if (entry.MailKind == kMailKindDirect) {
      ++stats.personal;
      if (read) ++stats.personal_read;
    }
  }
  return stats;
}

}  // namespace poread::store
