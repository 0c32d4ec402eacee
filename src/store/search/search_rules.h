#pragma once
// Saved searches: rule files (".MSR"), the rule list (SEARCH.LIS) and keyword files.
//
// Rule file: text, one statement per line; empty lines and lines starting with ";" are
// comments (the first one, "; " + description, is written by the program). Words are
// separated by blanks and tabs; keywords are read in any letter case.
//   FIND text                    the simple search string (the text keeps its case;
//                                everything after "FIND" and one blank)
//   FROM "value" [AND|OR]        a field value (FROM, TO, SUBJECT, DATE or TEXT): the
//                                text between the first and the last double quote of the
//                                line; a last word AND sets the connector to the next
//                                field, anything else counts as OR. Clears the simple
//                                search string.
//   ATTRIBUTE [word...]          sets every attribute: the words named are on, the others
//                                off. CASE case-sensitive, SELAREAS selected areas only,
//                                TAGMAIL tagged mail only, TAGTEXT tagged mail and text,
//                                SKIPKILL, SKIPREAD (not MAILREAD), MAILREAD (not SKIPREAD)
//   OPERATOR op [data]           READ, PRINT, KILL, TAG, FILE [file] or DOS command; the
//                                data is the rest of the line
//   GO                           the search starts as soon as the rule is loaded
// Loading clears the five field values and sets every connector to OR first; settings
// the file does not name keep their values. A file with an error changes nothing: the
// result names the line (1-based) and the reason, and nothing runs.
//
// Rule list: each line is an entry of the list the user picks from: "RULE name
// description" names a rule file (default extension MSR), "FILE name" a keyword file
// (default extension KW), any other line is a simple search string. Empty lines and lines
// starting with ";" are not entries.
//
// Keyword file: one simple search string per line (empty lines are skipped).

#include <string>
#include <string_view>
#include <vector>

#include "store/search/search_query.h"

namespace poread::store {

inline constexpr std::string_view kRuleFileExtension = "MSR";
inline constexpr std::string_view kKeywordFileExtension = "KW";
inline constexpr std::string_view kRuleListExtension = "LIS";
/// Width the rule list gives the rule file name ("RULE " + name padded + description).
inline constexpr std::size_t kRuleListNameWidth = 13;

/// A rule file read.
struct RuleLoad {
  bool ok = false;
  int error_line = 0;  ///< 1-based line of the error
  std::string reason;  ///< why the line was refused
  std::string description;
  SearchFields fields;
  SearchSettings settings;
  bool go = false;
};

/// Reads a rule file's text over the current fields and settings (see the top of the
/// file). On an error `ok` is false and `fields`/`settings` are the current ones.
RuleLoad ParseRuleFile(std::string_view text, const SearchFields& fields,
                       const SearchSettings& settings);

/// The text of a rule file saving `fields` and `settings` under `description` (lines
/// ending in CR LF): "; " + description, "FIND " + the simple string or one line per field
/// with a value (its connector written when a later field has a value), "ATTRIBUTE" and
/// the attributes that are on, "OPERATOR " + operation (+ " " + data for FILE and DOS),
/// then "GO".
std::string RuleFileText(const SearchFields& fields, const SearchSettings& settings,
                         std::string_view description);

/// The kinds of rule-list entries.
enum class RuleListKind : std::uint8_t { kRule, kKeywordFile, kSearchText };

/// One entry of the rule list.
struct RuleListItem {
  RuleListKind kind = RuleListKind::kSearchText;
  std::string line;  ///< the line as shown
  std::string name;  ///< the rule or keyword file; the search text for kSearchText
  friend bool operator==(const RuleListItem&, const RuleListItem&) = default;
};
std::vector<RuleListItem> ParseRuleList(std::string_view text);

/// The rule list line of a saved rule: "RULE " + `file_name` padded to 13 + description.
std::string RuleListLine(std::string_view file_name, std::string_view description);

/// The search strings of a keyword file's text.
std::vector<std::string> KeywordFileLines(std::string_view text);

}  // namespace poread::store
