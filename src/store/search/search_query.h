#pragma once
// What a mail search looks for, and the matching of one raw message against it.
//
// A search works on the raw bytes of a message as the bundle holds them, never decoded:
//   OPP: the L bytes after the 14-byte lead-in (the 190-byte stored header, then the text);
//   QWK: the header block and its text blocks, the text with its 0xE3 line ends in place.
// It looks either for a simple search string anywhere in those bytes, or for per-field
// values, each in a byte region of the message fixed per packet family (SearchField):
//
//   field     mask   OPP region (start, length)   QWK region (start, length)
//   FROM         2   0, 35                         46, 25
//   TO           1   36, 35                        21, 25
//   SUBJECT      4   72, 72                        71, 25
//   DATE         8   144, 19                       8, 13
//   TEXT        16   190, 0 (to the end)           128, 0 (to the end)
//
// Regions count from the first byte after the lead-in (OPP) or from the header block
// (QWK); a region that reaches beyond a short message is cut at its end. A date is
// searched as the text the message stores ("dd Mon yy  hh:mm:ss" for OPP, "mm-dd-yyhh:mm"
// for QWK), so "Dec" or "12-" finds December's mail.
//
// Every search text is literal bytes except "^", which separates alternatives: "apple^pear"
// finds a message holding either word. Matching is by substring, so "pear" also finds
// "spear"; comparisons fold letter case by code page 437 unless the search is
// case-sensitive. Empty alternatives find nothing.
//
// Fields combine left to right: the result starts as the first field that has a value
// and each later field with a value joins it with the connector of the field before it
// (OR or AND); a field without a value passes its own predecessor's connector on, so
// "FROM x AND, TO empty, SUBJECT y" is FROM AND SUBJECT.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/messages/message_bundle.h"

namespace poread::store {

/// The searchable fields, in screen and rule-file order.
enum class SearchFieldId : std::uint8_t { kFrom, kTo, kSubject, kDate, kText };
inline constexpr std::size_t kSearchFieldCount = 5;

// Highlight masks of the fields (the reader's keyword masks).
inline constexpr std::uint8_t kMaskTo = 1;
inline constexpr std::uint8_t kMaskFrom = 2;
inline constexpr std::uint8_t kMaskSubject = 4;
inline constexpr std::uint8_t kMaskDate = 8;
inline constexpr std::uint8_t kMaskText = 16;
inline constexpr std::uint8_t kMaskAllFields = 31;

/// Capacities of the search texts.
inline constexpr std::size_t kSearchValueCapacity = 35;
inline constexpr std::size_t kSimpleSearchCapacity = 255;
inline constexpr std::size_t kSearchDataCapacity = 65;
/// Longest alternative of the simple search string.
inline constexpr std::size_t kSimpleAlternativeCapacity = 80;
/// Separates alternatives in a search text.
inline constexpr char kAlternativeSeparator = '^';

/// How a field joins the next one.
enum class Connector : std::uint8_t { kAnd = 0, kOr = 1 };

/// One searchable field (the 54-byte record of the search tables, in memory form).
struct SearchField {
  std::uint8_t HighlightMask = 0;
  std::string Name;                 ///< at most 10, the rule-file name
  std::string Value;                ///< at most 35, "^" separates alternatives
  Connector Next = Connector::kOr;  ///< to the next field
  std::uint16_t RegionStart = 0;    ///< in the stored message, see the top
  std::uint16_t RegionLength = 0;   ///< 0 = to the end of the message
  friend bool operator==(const SearchField&, const SearchField&) = default;
};
using SearchFields = std::array<SearchField, kSearchFieldCount>;

/// The table of `family` with its initial contents: values empty, connectors OR.
SearchFields InitialSearchFields(BundleFamily family);

/// "Tagged Mail Only" choices.
enum class TaggedOnly : std::uint8_t { kNo = 0, kYes = 1, kAndText = 2 };

/// What is done with the hits.
enum class SearchOperation : std::uint8_t {
  kRead = 0,   ///< read them as "Keyword Mail"
  kPrint = 1,  ///< print each one
  kKill = 2,   ///< mark them killed
  kFile = 3,   ///< append them to a file
  kDos = 4,    ///< hand each one to a command
  kTag = 5,    ///< tag them
};
inline constexpr std::size_t kSearchOperationCount = 6;
/// The operations' words, in value order (screen choices and rule files).
inline constexpr std::array<std::string_view, kSearchOperationCount> kSearchOperationWords{
    "READ", "PRINT", "KILL", "FILE", "DOS", "TAG"};

/// The search settings besides the field values, kept for the run.
struct SearchSettings {
  std::string simple;            ///< at most 255; "@" + name = a keyword file
  bool case_insensitive = true;  ///< "Case Insensitive"
  bool skip_read = false;        ///< "Skip Already Read"
  bool selected_only = false;    ///< "Selected Areas Only"
  bool skip_killed = false;      ///< "Skip Killed Mail"
  TaggedOnly tagged = TaggedOnly::kNo;
  bool read_only = false;  ///< "Mail Already Read": only mail read before
  SearchOperation operation = SearchOperation::kRead;
  std::string data;  ///< "Optional FILE/DOS Data", at most 65
  friend bool operator==(const SearchSettings&, const SearchSettings&) = default;
};

/// The search as the user last left it: one field table per family, one set of settings.
struct SearchMemory {
  SearchFields opp = InitialSearchFields(BundleFamily::kOpp);
  SearchFields qwk = InitialSearchFields(BundleFamily::kQwk);
  SearchSettings settings;

  SearchFields& FieldsOf(BundleFamily family) { return family == BundleFamily::kQwk ? qwk : opp; }
};

/// The alternatives of a search text: split at "^", empty parts dropped, each cut to
/// `capacity` characters.
std::vector<std::string> SplitAlternatives(std::string_view text, std::size_t capacity);

/// Finds one literal text in bytes, folding case by code page 437 unless `exact`.
/// Where the processor compares 16 bytes at once and the text's first and last
/// characters each have at most four spellings, candidates are the places where both
/// stand (16 places a step); otherwise a Horspool search skips ahead by up to the text's
/// length per step.
class TextFinder {
 public:
  TextFinder(std::string_view text, bool exact);
  /// Whether the text occurs in `bytes`; an empty text occurs nowhere.
  bool FoundIn(std::span<const std::uint8_t> bytes) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;    // as given
  std::string folded_;  // as compared
  std::array<std::uint8_t, 256> fold_{};
  std::array<std::uint32_t, 256> skip_{};
  // The bytes that fold to the text's first and last characters (at most four each;
  // empty when there are more, which leaves the Horspool search).
  std::vector<std::uint8_t> first_forms_;
  std::vector<std::uint8_t> last_forms_;
};

/// A word found by a search, for the reader's highlighting.
struct FoundWord {
  std::string text;
  std::uint8_t mask = kMaskAllFields;  ///< the fields it was looked for in
  bool exact = false;                  ///< case-sensitive
  friend bool operator==(const FoundWord&, const FoundWord&) = default;
};

/// A search made ready for matching many messages: the simple alternatives (from the
/// simple string or the lines of a keyword file) or the per-field alternatives.
class CompiledQuery {
 public:
  /// From the simple string (its alternatives) when `simple_lines` is not empty, else
  /// from the fields. `simple_lines` holds the simple string, or the lines of a keyword
  /// file, each split at "^".
  CompiledQuery(const SearchFields& fields, const std::vector<std::string>& simple_lines,
                bool case_insensitive);

  /// True when the query can find nothing (no alternative anywhere).
  bool Empty() const;

  /// Whether the raw message `message` (bytes after the lead-in for OPP, the whole message
  /// for QWK) matches. Every alternative found is added to `found` once (by text and
  /// mask); `found` may be null.
  bool Matches(std::span<const std::uint8_t> message, std::vector<FoundWord>* found) const;

 private:
  struct FieldQuery {
    std::vector<TextFinder> alternatives;
    std::uint8_t mask = 0;
    std::uint16_t start = 0;
    std::uint16_t length = 0;
    Connector next = Connector::kOr;  // effective connector, see the top of the file
  };
  bool exact_ = false;
  std::vector<TextFinder> simple_;
  std::vector<FieldQuery> fields_;  // all five, in order; empty ones without alternatives
};

}  // namespace poread::store
