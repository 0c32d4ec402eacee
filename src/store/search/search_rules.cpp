/*
 * Turns the text of rule files into search fields and settings, and writes them back as text.
 * ParseRuleFile feeds the lines one by one to Apply, which changes working copies; the first
 * refused line discards those copies and returns the caller's values with a reason. RuleFileText
 * writes the statements that Apply reads, so a change to one usually needs the other changed too.
 * Rule lists and keyword files have simpler readers that share the line splitter.
 */
#include "store/search/search_rules.h"

#include <algorithm>
#include <optional>

#include "platform/text/text.h"

namespace poread::store {
namespace {

namespace pf = platform;

// The lines of a text: split at LF, a CR before it dropped; a Ctrl-Z ends the text.
std::vector<std::string_view> Lines(std::string_view text) {
  if (const std::size_t eof = text.find('\x1A'); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  // The lines are views into `text` and must not outlive it. Empty lines are kept, so that an
  // index plus one is the line number ParseRuleFile reports; a final LF adds no extra line.
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    std::string_view line = text.substr(from, to - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = to + 1;
  }
  return lines;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The first word of a line and what follows it after one separating blank.
struct Statement {
  std::string keyword;  // upper case
  std::string_view rest;
};
Statement SplitStatement(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  std::size_t end = at;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  Statement s;
  s.keyword = pf::AsciiUpper(line.substr(at, end - at));
  // Only one blank is taken off: "FIND  apple" with two blanks leaves " apple", and the second
  // blank belongs to the search text.
  s.rest = end < line.size() ? line.substr(end + 1) : std::string_view{};
  return s;
}

std::optional<std::size_t> FieldByName(std::string_view upper_name) {
  // One table serves both families, since each field has the same name in either.
  const SearchFields names = InitialSearchFields(BundleFamily::kOpp);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].Name == upper_name) return i;
  }
  return std::nullopt;
}

std::optional<SearchOperation> OperationByName(std::string_view upper_name) {
  for (std::size_t i = 0; i < kSearchOperationWords.size(); ++i) {
    // The position of the word is the value of the operation, so the word list and SearchOperation
    // must keep the same order.
    if (kSearchOperationWords[i] == upper_name) return static_cast<SearchOperation>(i);
  }
  return std::nullopt;
}

// Reads one statement into the copies; an empty result means the line was taken.
std::string Apply(std::string_view line, SearchFields& fields, SearchSettings& settings, bool& go) {
  // Each branch makes its checks before it changes anything, so a refused line leaves the fields,
  // the settings and `go` as they were.
  const Statement s = SplitStatement(line);
  if (s.keyword == "FIND") {
    if (s.rest.empty()) return "FIND needs a search text";
    if (s.rest.size() > kSimpleSearchCapacity)
      return "the search text is longer than 255 characters";
    // Field values read before stay in the copies, but RuleFileText passes over them while
    // `simple` is set.
    settings.simple = std::string(s.rest);
    return {};
  }
  if (const auto field = FieldByName(s.keyword)) {
    // The first and the last quote bound the value, so it may hold quotes itself. An empty pair is
    // accepted and leaves the field without a value.
    const std::size_t open = s.rest.find('"');
    const std::size_t close = s.rest.rfind('"');
    if (open == std::string_view::npos)
      return "the value of " + s.keyword + " must stand in double quotes";
    if (close == open) return "the value of " + s.keyword + " has no closing double quote";
    const std::string_view value = s.rest.substr(open + 1, close - open - 1);
    if (value.size() > kSearchValueCapacity) {
      return "the value of " + s.keyword + " is longer than 35 characters";
    }
    const std::vector<std::string> after = pf::SplitAtBlanksAndTabs(s.rest.substr(close + 1));
    SearchField& f = fields[*field];
    f.Value = std::string(value);
    // Only the last word after the value counts, in either case; anything but AND, or nothing at
    // all, means OR.
    f.Next =
        !after.empty() && pf::AsciiUpper(after.back()) == "AND" ? Connector::kAnd : Connector::kOr;
    // A field statement takes back an earlier FIND, so the later of the two kinds decides what is
    // searched for.
    settings.simple.clear();
    return {};
  }
  if (s.keyword == "ATTRIBUTE") {
    // Each ATTRIBUTE line sets all six switches afresh instead of adding to an earlier one. The
    // copy brings the simple string, the operation and its data along, and is dropped if a word is
    // unknown.
    SearchSettings next = settings;
    next.case_insensitive = true;
    next.selected_only = false;
    next.tagged = TaggedOnly::kNo;
    next.skip_killed = false;
    next.skip_read = false;
    next.read_only = false;
    for (const std::string& word : pf::SplitAtBlanksAndTabs(s.rest)) {
      const std::string w = pf::AsciiUpper(word);
      if (w == "CASE") {
        next.case_insensitive = false;
      } else if (w == "SELAREAS") {
        next.selected_only = true;
      } else if (w == "TAGMAIL") {
        next.tagged = TaggedOnly::kYes;
      } else if (w == "TAGTEXT") {
        next.tagged = TaggedOnly::kAndText;
      } else if (w == "SKIPKILL") {
        next.skip_killed = true;
      } else if (w == "SKIPREAD") {
        next.skip_read = true;
        // SKIPREAD and MAILREAD switch each other off, so the later word wins; together they would
        // let no message pass.
        next.read_only = false;
      } else if (w == "MAILREAD") {
        next.read_only = true;
        next.skip_read = false;
      } else {
        return "unknown attribute " + word;
      }
    }
    settings = next;
    return {};
  }
  if (s.keyword == "OPERATOR") {
    // The rest is split by the same rule: "OPERATOR file out.txt" gives the operation FILE and the
    // data "out.txt".
    const Statement op = SplitStatement(s.rest);
    if (op.keyword.empty()) return "OPERATOR needs an operation";
    const auto operation = OperationByName(op.keyword);
    if (!operation) return "unknown operation " + op.keyword;
    const std::string data(pf::TrimBlanksAndTabs(op.rest));
    const bool takes_data =
        *operation == SearchOperation::kFile || *operation == SearchOperation::kDos;
    if (!takes_data && !data.empty()) return "OPERATOR " + op.keyword + " takes nothing after it";
    if (*operation == SearchOperation::kDos && data.empty()) return "OPERATOR DOS needs a command";
    if (data.size() > kSearchDataCapacity)
      return "the operation's data is longer than 65 characters";
    settings.operation = *operation;
    // The other operations keep the data set before.
    if (takes_data) settings.data = data;
    return {};
  }
  if (s.keyword == "GO") {
    if (!pf::TrimBlanksAndTabs(s.rest).empty()) return "GO takes nothing after it";
    // Only sets the flag; the lines after GO are still read and can still fail.
    go = true;
    return {};
  }
  return "unknown statement " + s.keyword;
}

}  // namespace

RuleLoad ParseRuleFile(std::string_view text, const SearchFields& fields,
                       const SearchSettings& settings) {
  RuleLoad load;
  // The copy keeps each field's name, mask and region. Values and connectors start empty, while
  // the settings start as the caller's: a file without ATTRIBUTE or OPERATOR leaves those
  // unchanged.
  load.fields = fields;
  for (SearchField& f : load.fields) {
    f.Value.clear();
    f.Next = Connector::kOr;
  }
  load.settings = settings;
  const std::vector<std::string_view> lines = Lines(text);
  bool described = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Trimmed on the left only, because blanks at the end of a FIND line are part of its search
    // text.
    const std::string_view line = pf::TrimBlanksAndTabsLeft(lines[i]);
    if (pf::TrimBlanksAndTabs(line).empty()) continue;
    if (line.front() == ';') {
      // The first comment line gives the description, even when it is empty or stands after
      // statements.
      if (!described) {
        load.description = std::string(pf::TrimBlanksAndTabs(line.substr(1)));
        described = true;
      }
      continue;
    }
    std::string reason = Apply(line, load.fields, load.settings, load.go);
    if (!reason.empty()) {
      // A fresh result, so nothing taken from the lines before the bad one gets out.
      RuleLoad failed;
      failed.error_line = static_cast<int>(i) + 1;
      failed.reason = std::move(reason);
      failed.fields = fields;
      failed.settings = settings;
      return failed;
    }
  }
  load.ok = true;
  return load;
}

std::string RuleFileText(const SearchFields& fields, const SearchSettings& settings,
                         std::string_view description) {
  constexpr std::string_view kEnd = "\r\n";
  std::string out = "; " + std::string(description) + std::string(kEnd);
  // Written as one or the other: on reading back, a field line would clear the FIND before it.
  if (!settings.simple.empty()) {
    out += "FIND " + settings.simple + std::string(kEnd);
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].Value.empty()) continue;
      out += fields[i].Name + " \"" + fields[i].Value + "\"";
      // A connector is written only when a field with a value follows, so the last one reads back
      // as OR.
      const bool later =
          std::any_of(fields.begin() + static_cast<std::ptrdiff_t>(i) + 1, fields.end(),
                      [](const SearchField& f) { return !f.Value.empty(); });
      if (later) out += fields[i].Next == Connector::kAnd ? " AND" : " OR";
      out += kEnd;
    }
  }
  // Written even without words, since reading it resets the switches to their defaults; without it
  // the reader's own would stay.
  out += "ATTRIBUTE";
  if (!settings.case_insensitive) out += " CASE";
  if (settings.selected_only) out += " SELAREAS";
  if (settings.tagged == TaggedOnly::kYes) out += " TAGMAIL";
  if (settings.tagged == TaggedOnly::kAndText) out += " TAGTEXT";
  if (settings.skip_killed) out += " SKIPKILL";
  if (settings.skip_read) out += " SKIPREAD";
  if (settings.read_only) out += " MAILREAD";
  out += kEnd;
  const auto op = static_cast<std::size_t>(settings.operation);
  out += "OPERATOR " + std::string(kSearchOperationWords[op]);
  // Data is written for these two only, as Apply refuses it after any other operation.
  if (settings.operation == SearchOperation::kFile || settings.operation == SearchOperation::kDos) {
    if (!settings.data.empty()) out += " " + settings.data;
  }
  out += kEnd;
  out += "GO";
  out += kEnd;
  return out;
}

std::vector<RuleListItem> ParseRuleList(std::string_view text) {
  std::vector<RuleListItem> items;
  for (std::string_view raw : Lines(text)) {
    const std::string_view line = pf::TrimBlanksAndTabs(raw);
    if (line.empty() || line.front() == ';') continue;
    RuleListItem item;
    item.line = std::string(line);
    const std::vector<std::string> words = pf::SplitAtBlanksAndTabs(line);
    const std::string first = pf::AsciiUpper(words.front());
    // RULE or FILE without a name falls through and is taken as a search text. Words after the
    // name stay in `line` only.
    if (first == "RULE" && words.size() >= 2) {
      item.kind = RuleListKind::kRule;
      item.name = words[1];
    } else if (first == "FILE" && words.size() >= 2) {
      item.kind = RuleListKind::kKeywordFile;
      item.name = words[1];
    } else {
      item.kind = RuleListKind::kSearchText;
      item.name = std::string(line);
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string RuleListLine(std::string_view file_name, std::string_view description) {
  std::string name = pf::PadRight(file_name, kRuleListNameWidth);
  // A name that fills the column gets no padding; this blank keeps it apart from the description,
  // so that ParseRuleList can split them.
  if (file_name.size() >= kRuleListNameWidth) name += ' ';
  return "RULE " + name + std::string(description);
}

std::vector<std::string> KeywordFileLines(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view raw : Lines(text)) {
    const std::string_view line = pf::TrimBlanksAndTabs(raw);
    // A line starting with ";" is kept as a keyword here, unlike in rule files and rule lists.
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

}  // namespace poread::store
