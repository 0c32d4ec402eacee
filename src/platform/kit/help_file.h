#pragma once
// The help file POREAD.HLP: numbered help topics in a plain-text file.
//
// Format (code page 437 text, lines of at most 255 characters, CR LF accepted, tabs
// expanded to every eighth column):
//
//   POREADHELP1                the signature, alone on the first line
//   ; text                     a comment line (anywhere; never shown)
//   #TOPIC number title        starts topic `number` (1..65535) with its title (at most
//                              60 characters); every topic number appears once
//   #KEYWORDS word, word, ...  search words of the topic being written (may repeat)
//   ##text                     a text line that starts with "#" (one "#" is dropped)
//   any other line             a text line of the topic being written, shown as it is
//
// Inside text lines, {words|number} is a cross-reference: "words" are shown marked and
// lead to topic `number`, which must exist; "{{" and "}}" stand for literal braces.
// Directive names are read without regard to case. Blank lines before the first topic
// are skipped; blank lines at the end of a topic are dropped; any other text before the
// first topic is an error.
//
// Parsing never crashes on bad input: the first fault is returned with its 1-based line
// number, and nothing of the file is kept.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

inline constexpr std::string_view kHelpFileSignature = "POREADHELP1";
inline constexpr std::size_t kMaxHelpTitle = 60;
inline constexpr std::size_t kMaxHelpLine = 255;

/// A run of text of one line: plain (`link` 0) or a cross-reference to topic `link`.
struct HelpSegment {
  std::string text;
  std::uint16_t link = 0;
  friend bool operator==(const HelpSegment&, const HelpSegment&) = default;
};

/// One text line of a topic: its segments in order (empty for a blank line).
using HelpLine = std::vector<HelpSegment>;

struct HelpTopic {
  std::uint16_t number = 0;
  std::string title;
  std::vector<std::string> keywords;
  std::vector<HelpLine> lines;

  /// The words of the topic's cross-references in order of appearance, each once.
  std::vector<std::string> LinkWords() const;
  /// The text of line `i` (0-based) without markup.
  std::string LineText(std::size_t i) const;
};

/// Where parsing went wrong; `ok` when it did not.
struct HelpParseResult {
  bool ok = false;
  int line = 0;  ///< 1-based; 0 for the file as a whole
  std::string message;
};

/// A keyword of the search index and the topic it leads to.
struct HelpKeyword {
  std::string keyword;
  std::uint16_t topic = 0;
};

class HelpFile {
 public:
  /// Reads a whole help file. On failure the file is left empty.
  HelpParseResult Parse(std::string_view text);

  /// Topics in file order.
  const std::vector<HelpTopic>& Topics() const { return topics_; }
  /// The topic with `number`, or null.
  const HelpTopic* Find(std::uint16_t number) const;
  bool Empty() const { return topics_.empty(); }

  /// Topics whose title or keywords contain every word of `query` (case-insensitive);
  /// when none do, topics whose text contains them all. File order. An empty query finds
  /// nothing.
  std::vector<const HelpTopic*> Search(std::string_view query) const;
  /// Every keyword with its topic, sorted by keyword without regard to case.
  std::vector<HelpKeyword> KeywordIndex() const;

 private:
  std::vector<HelpTopic> topics_;
};

}  // namespace poread::platform
