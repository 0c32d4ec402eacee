#pragma once
// Running a search over every message of the open packet, in index order, reading each
// message's raw bytes once (store/messages/raw_messages.h) and marking the hits.
//
// For every index entry: stListed is cleared; the entry counts as searched; it is passed
// over when a filter excludes it ("Selected Areas Only": its conference is in the table
// and not selected; "Skip Already Read" and read; "Mail Already Read" and not read; "Skip
// Killed Mail" and killed; "Tagged Mail Only" YES or AND TEXT and not tagged); otherwise
// it is a hit when "Tagged Mail Only" is YES (every tagged message that passed), or when
// its raw message matches the query. A hit gets stListed and counts as found. Only
// messages that must be matched are read.
//
// A message that cannot be read ends the search with the notice "I/O Error " + code +
// " Reading Header In Search" (its lead-in or header block) or " Reading Message In
// Search" (the file ends inside it); the hits marked so far stay.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/messages/packet_description.h"
#include "store/search/search_query.h"

namespace poread::store {

/// The counts of a search so far.
struct SearchCounts {
  std::int32_t searched = 0;
  std::int32_t found = 0;
};

/// How a search ended.
struct SearchOutcome {
  SearchCounts counts;
  bool stopped = false;    ///< the progress procedure asked to stop
  int error = 0;           ///< the read error that ended the search, 0 when none
  std::string error_text;  ///< its notice
  /// The words found, each once, for the reader's highlighting.
  std::vector<FoundWord> words;
};

/// Called after each message with the counts so far; returning false stops the search
/// (the hits so far stay marked). May be empty.
using SearchProgressProc = std::function<bool(const SearchCounts& counts)>;

/// Searches every message of `packet` (its bundle must be open) for `query` under the
/// filters of `settings`.
SearchOutcome SearchPacket(Packet& packet, const CompiledQuery& query,
                           const SearchSettings& settings, const SearchProgressProc& progress);

}  // namespace poread::store
