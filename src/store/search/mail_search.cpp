/*
 * Walks the message index once, from entry 1 to the last, and marks the hits with the listed bit.
 * Each entry is tested against the filters first, on index data alone, and its raw bytes are
 * fetched only when the query has to be matched. The conference filter is worked out once before
 * the loop as a bit set, so testing an entry is one lookup.
 */
#include "store/search/mail_search.h"

#include <bitset>

#include "store/messages/raw_messages.h"

namespace poread::store {
namespace {

// Conferences a "Selected Areas Only" search passes over: in the table, not selected.
using ConferenceSet = std::bitset<65536>;

ConferenceSet UnselectedConferences(const ConferenceTable& table) {
  ConferenceSet set;
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
    const ConferenceRec& rec = table.at(i);
    // A negative number would become a huge index, on which bitset::set throws.
    if (rec.ReaderSelected == 0 && rec.ConfNumber >= 0)
      set.set(static_cast<std::size_t>(rec.ConfNumber));
  }
  // A conference listed twice counts as selected when any of its records is.
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
    const ConferenceRec& rec = table.at(i);
    if (rec.ReaderSelected != 0 && rec.ConfNumber >= 0)
      set.reset(static_cast<std::size_t>(rec.ConfNumber));
  }
  return set;
}

// A null `unselected` means the filter is off. A conference missing from the table has no bit in
// the set, so its messages pass.
bool Passes(const IndexEntry& e, const SearchSettings& s, const ConferenceSet* unselected) {
  if (unselected != nullptr && e.Conference >= 0 &&
      unselected->test(static_cast<std::size_t>(e.Conference))) {
    return false;
  }
  const bool read = (e.Status & stRead) != 0;
  // With skip_read and read_only both on nothing passes: a read message fails here, an unread one
  // on the next line.
  if (s.skip_read && read) return false;
  if (s.read_only && !read) return false;
  if (s.skip_killed && (e.Marks & mkKilled) != 0) return false;
  if (s.tagged != TaggedOnly::kNo && (e.Marks & mkTagged) == 0) return false;
  return true;
}

}  // namespace

SearchOutcome SearchPacket(Packet& packet, const CompiledQuery& query,
                           const SearchSettings& settings, const SearchProgressProc& progress) {
  SearchOutcome out;
  ConferenceSet unselected;
  if (settings.selected_only) unselected = UnselectedConferences(packet.conferences);
  const ConferenceSet* filter = settings.selected_only ? &unselected : nullptr;
  RawMessageReader reader(packet.bundle);
  const bool opp = packet.bundle.family() == BundleFamily::kOpp;
  MessageIndex& index = packet.index;
  const std::int32_t count = index.MsgCount();
  for (std::int32_t n = 1; n <= count; ++n) {
    IndexEntry e;
    index.Get(n, e);
    const std::uint8_t status_before = e.Status;
    e.Status = static_cast<std::uint8_t>(e.Status & ~stListed);
    ++out.counts.searched;
    bool hit = false;
    bool failed = false;
    if (Passes(e, settings, filter)) {
      // YES takes the message on its tag alone, even when the query is empty; AND TEXT goes on to
      // the query.
      if (settings.tagged == TaggedOnly::kYes) {
        hit = true;
      } else if (!query.Empty()) {
        const RawMessage raw = reader.Read(e.BundlePos);
        if (raw.status != RawMessage::Status::kOk) {
          out.error = raw.error;
          out.error_text =
              "I/O Error " + std::to_string(raw.error) +
              (raw.status == RawMessage::Status::kHeaderUnreadable ? " Reading Header In Search"
                                                                   : " Reading Message In Search");
          failed = true;
        } else {
          const std::span<const std::uint8_t> message =
              opp ? raw.bytes.subspan(kLeadInSize) : raw.bytes;
          hit = query.Matches(message, &out.words);
        }
      }
    }
    if (hit) {
      e.Status |= stListed;
      ++out.counts.found;
    }
    // Written before the loop can break, so an entry whose message could not be read loses its old
    // mark too.
    if (e.Status != status_before) index.Put(n, e);
    if (failed) break;
    if (progress && !progress(out.counts)) {
      out.stopped = true;
      break;
    }
  }
  // Entries not reached are no hits of this search (they may be listed from before).
  if (out.error != 0 || out.stopped) {
    // `searched` includes the entry the loop ended on, so clearing starts just after it: stopped
    // at entry 3 of 10, it covers entries 4 to 10.
    for (std::int32_t n = out.counts.searched + 1; n <= count; ++n) {
      IndexEntry e;
      index.Get(n, e);
      if ((e.Status & stListed) == 0) continue;
      e.Status = static_cast<std::uint8_t>(e.Status & ~stListed);
      index.Put(n, e);
    }
  }
  return out;
}

}  // namespace poread::store
