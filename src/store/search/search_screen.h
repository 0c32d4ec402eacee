#pragma once
// The search screen: the easy search string, the detail fields with their connectors, the
// attributes, the operation and its data; F10 searches, F3 (Esc) leaves, F2 loads from the
// rule list, F9 saves the screen as a rule file. The packet family's field table is
// edited and kept in the run's SearchMemory.
//
// Searching shows a progress window (counts after each message; Esc stops the search,
// the hits so far stay marked), then the totals and the time taken; a key closes it (Esc
// cancels the operation). The screen hands back what was found and what the user asked
// to do with it; the caller performs the operation.
//
// Rule list (F2): the rule list file ("SearchRulesList", default SEARCH.LIS, along the
// program search path) as a pick list. A RULE entry loads its rule file (a file with an
// error names the line and the reason and changes nothing); a FILE entry sets the search
// string to "@" + the keyword file; any other entry becomes the search string. A rule
// with GO starts the search at once.
//
// Saving (F9): a rule file name (8 characters) and a description; the file (extension
// MSR) goes into "Pondra System Path" (the start-up directory when that is empty) and a
// RULE line is appended to the rule list file (created beside it when there is none).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/entry_screen.h"
#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "session/services/program_files.h"
#include "store/messages/packet_description.h"
#include "store/search/mail_search.h"
#include "store/search/search_query.h"

namespace poread::store {

/// What the screen needs from the program around it.
struct SearchScreenEnvironment {
  SearchScreenEnvironment(platform::Kit& kit_in, Packet& packet_in,
                          const session::LanguageTable& language_in, SearchMemory& memory_in)
      : kit(kit_in), packet(packet_in), language(language_in), memory(memory_in) {}

  platform::Kit& kit;
  Packet& packet;
  const session::LanguageTable& language;
  SearchMemory& memory;
  /// Where rule lists, rule files and keyword files are looked for.
  session::ProgramFileContext files;
  /// "SearchRulesList" (a leading "@" is ignored; empty: SEARCH.LIS).
  std::string rules_list;
  platform::EntryColours entry;
  platform::WindowColors dialog;
  platform::PickColours pick;
  /// Speech output; empty when speech is off.
  std::function<void(std::string_view text)> speak;
  /// F1 on a field: a help topic; may be empty.
  std::function<void(int topic)> help;
};

/// What a search came to.
struct SearchScreenResult {
  bool searched = false;   ///< a search ran
  bool cancelled = false;  ///< the totals window was left with Esc, or a search was stopped
  SearchCounts counts;
  SearchOperation operation = SearchOperation::kRead;
  std::string data;  ///< "Optional FILE/DOS Data"
  /// The words found, for the reader's highlighting.
  std::vector<FoundWord> words;
};

/// The search command: the screen, then the search. The hits are marked stListed.
SearchScreenResult RunSearchScreen(SearchScreenEnvironment& env);

/// Runs the search the memory describes (without the screen): the keyword file, the
/// progress and totals windows. `searched` is false when nothing could run (no mail, a
/// missing keyword file: its notice shown).
SearchScreenResult SearchWithProgress(SearchScreenEnvironment& env);

}  // namespace poread::store
