/*
 * Turns help text into topics, each a list of lines made of plain and linked segments, and finds
 * topics by number or by words. Parse handles one line at a time and passes body lines to
 * ParseText, which also collects the cross-references. Those are checked after the last line,
 * since a link may lead to a topic further down. A failed Parse leaves no topics at all. Find and
 * Search return pointers into the stored topics, so a new Parse makes earlier results invalid.
 */
#include "platform/kit/help_file.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "platform/text/text.h"

namespace poread::platform {
namespace {

std::string ExpandTabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      // Fills up to the next multiple of 8: after "ab" a tab adds 6 blanks, and at column 8 it
      // adds a full 8.
      out.append(8 - out.size() % 8, ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool ParseNumber(std::string_view text, std::uint16_t& number) {
  unsigned value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer check refuses trailing characters such as "12x". Zero is refused because link
  // 0 marks plain text, and `number` stays untouched on failure.
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 1 || value > 65535) {
    return false;
  }
  number = static_cast<std::uint16_t>(value);
  return true;
}

// A cross-reference waiting for the end of the file to be checked.
struct PendingLink {
  int line;
  std::uint16_t topic;
};

// Splits a text line into plain and linked runs. Returns an error message, or "".
std::string ParseText(std::string_view text, int line_no, HelpLine& out,
                      std::vector<PendingLink>& links) {
  std::string plain;
  // Ends the current plain run. It must run before a link is added so the segments stay in reading
  // order, and it adds nothing for an empty run.
  auto flush = [&] {
    if (!plain.empty()) out.push_back(HelpSegment{std::move(plain), 0});
    plain.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Doubled braces are tested first, otherwise "{{" would be taken for the start of a
    // cross-reference.
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      plain.push_back('{');
      ++i;
    } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
      plain.push_back('}');
      ++i;
    } else if (c == '}') {
      return "a \"}\" without its \"{\" (write \"}}\" for a brace)";
    } else if (c == '{') {
      const std::size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) return "a cross-reference without its closing \"}\"";
      const std::string_view inner = text.substr(i + 1, close - i - 1);
      // Searching from the right lets the words hold a bar themselves: {A|B|12} shows "A|B" and
      // leads to topic 12.
      const std::size_t bar = inner.rfind('|');
      if (bar == std::string_view::npos) {
        return "a cross-reference needs \"|\" and a topic number: {words|number}";
      }
      const std::string_view words = inner.substr(0, bar);
      std::uint16_t topic = 0;
      if (TrimBlanksAndTabs(words).empty()) return "a cross-reference without words";
      if (words.find('{') != std::string_view::npos) return "a \"{\" inside a cross-reference";
      if (!ParseNumber(TrimBlanksAndTabs(inner.substr(bar + 1)), topic)) {
        return "the topic number of a cross-reference is not 1 to 65535";
      }
      flush();
      out.push_back(HelpSegment{std::string(words), topic});
      links.push_back(PendingLink{line_no, topic});
      // Continues at the closing brace, which the loop's own increment then skips.
      i = close;
    } else {
      plain.push_back(c);
    }
  }
  flush();
  return {};
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  return Upper(haystack).find(Upper(needle)) != std::string::npos;
}

// Blanks and commas both separate, and runs of them yield no empty words: "fax, mail" gives two
// words, " , " gives none. An empty word would match every topic.
std::vector<std::string> SplitWords(std::string_view query) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && (query[i] == ' ' || query[i] == ',')) ++i;
    std::size_t start = i;
    while (i < query.size() && query[i] != ' ' && query[i] != ',') ++i;
    if (i > start) words.emplace_back(query.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::vector<std::string> HelpTopic::LinkWords() const {
  std::vector<std::string> words;
  for (const HelpLine& line : lines) {
    for (const HelpSegment& s : line) {
      // Words are compared with their case, and the first appearance sets the order. The same
      // words linked to two topics are listed once.
      if (s.link != 0 && std::find(words.begin(), words.end(), s.text) == words.end()) {
        words.push_back(s.text);
      }
    }
  }
  return words;
}

std::string HelpTopic::LineText(std::size_t i) const {
  std::string text;
  if (i < lines.size()) {
    for (const HelpSegment& s : lines[i]) text += s.text;
  }
  return text;
}

HelpParseResult HelpFile::Parse(std::string_view text) {
  topics_.clear();
  std::vector<HelpTopic> topics;
  std::unordered_set<std::uint16_t> numbers;
  std::vector<PendingLink> links;
  auto fail = [this](int line, std::string message) {
    topics_.clear();
    return HelpParseResult{false, line, std::move(message)};
  };

  // A UTF-8 byte order mark some editors put in front is not part of the signature.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  int line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The length is measured before tabs are expanded, so a stored line can be longer than the
    // limit.
    if (raw.size() > kMaxHelpLine) {
      return fail(line_no, "the line is longer than 255 characters");
    }
    if (line_no == 1) {
      if (TrimBlanksAndTabs(raw) != kHelpFileSignature) {
        return fail(1, "the first line is not the signature " + std::string(kHelpFileSignature));
      }
      continue;
    }
    // Only a semicolon in the first column makes a comment. The line is still counted, so error
    // messages keep the right line numbers.
    if (!raw.empty() && raw[0] == ';') continue;
    const std::string line = ExpandTabs(raw);

    // One "#" starts a directive, while "##" is body text that begins with a literal "#". A lone
    // "#" counts as a directive with an empty name and is refused.
    if (!line.empty() && line[0] == '#' && !(line.size() > 1 && line[1] == '#')) {
      const std::string_view rest(line);
      std::size_t name_end = rest.find_first_of(" \t");
      if (name_end == std::string_view::npos) name_end = rest.size();
      const std::string name = Upper(rest.substr(1, name_end - 1));
      const std::string_view value = TrimBlanksAndTabs(rest.substr(name_end));
      if (name == "TOPIC") {
        // For "12  Sending mail" the blank is at 2, giving number 12 and title "Sending mail".
        // Without a blank the whole value is read as the number and the title check fails.
        const std::size_t blank = value.find(' ');
        std::uint16_t number = 0;
        if (!ParseNumber(value.substr(0, blank), number)) {
          return fail(line_no, "#TOPIC needs a topic number from 1 to 65535");
        }
        const std::string_view title = blank == std::string_view::npos
                                           ? std::string_view()
                                           : TrimBlanksAndTabs(value.substr(blank));
        if (title.empty()) return fail(line_no, "#TOPIC needs a title after its number");
        if (title.size() > kMaxHelpTitle) {
          return fail(line_no, "the title is longer than 60 characters");
        }
        // The set finds duplicates here and later tells which link targets exist.
        if (!numbers.insert(number).second) {
          return fail(line_no, "topic " + std::to_string(number) + " appears twice");
        }
        topics.push_back(HelpTopic{number, std::string(title), {}, {}});
      } else if (name == "KEYWORDS") {
        if (topics.empty()) return fail(line_no, "#KEYWORDS before the first #TOPIC");
        std::size_t i = 0;
        // With `<=` an empty value still takes one harmless pass. Empty entries are dropped, so
        // "fax, ,mail" adds two keywords, and a further #KEYWORDS line adds to the same topic.
        while (i <= value.size()) {
          std::size_t comma = value.find(',', i);
          if (comma == std::string_view::npos) comma = value.size();
          const std::string_view word = TrimBlanksAndTabs(value.substr(i, comma - i));
          if (!word.empty()) topics.back().keywords.emplace_back(word);
          i = comma + 1;
        }
      } else {
        return fail(line_no, "unknown directive #" + name);
      }
      continue;
    }

    // A first "#" can only be half of "##" here, because directives have already been handled, so
    // dropping one leaves the literal.
    const std::string_view body =
        (line.size() > 1 && line[0] == '#') ? std::string_view(line).substr(1) : line;
    if (topics.empty()) {
      if (TrimBlanksAndTabs(body).empty()) continue;
      return fail(line_no, "text before the first #TOPIC");
    }
    HelpLine parsed;
    std::string error = ParseText(body, line_no, parsed, links);
    if (!error.empty()) return fail(line_no, error);
    topics.back().lines.push_back(std::move(parsed));
  }

  if (line_no == 0) return fail(0, "the file is empty");
  if (topics.empty()) return fail(0, "the file holds no topics");
  for (const PendingLink& link : links) {
    if (numbers.count(link.topic) == 0) {
      return fail(link.line, "a cross-reference leads to topic " + std::to_string(link.topic) +
                                 ", which does not exist");
    }
  }
  // Blank lines at the end of a topic, such as those separating it from the next, are dropped.
  // Blank lines inside it stay, and a topic may end up with no lines.
  for (HelpTopic& t : topics) {
    while (!t.lines.empty()) {
      const HelpLine& last = t.lines.back();
      const bool blank = std::all_of(last.begin(), last.end(), [](const HelpSegment& s) {
        return s.link == 0 && TrimBlanksAndTabs(s.text).empty();
      });
      if (!blank) break;
      t.lines.pop_back();
    }
  }
  topics_ = std::move(topics);
  return HelpParseResult{true, 0, {}};
}

const HelpTopic* HelpFile::Find(std::uint16_t number) const {
  for (const HelpTopic& t : topics_) {
    if (t.number == number) return &t;
  }
  return nullptr;
}

std::vector<const HelpTopic*> HelpFile::Search(std::string_view query) const {
  const std::vector<std::string> words = SplitWords(query);
  std::vector<const HelpTopic*> hits;
  if (words.empty()) return hits;
  // Every word must occur somewhere in the text, in any order and also as part of a longer word.
  auto all_in = [&words](const std::string& text) {
    return std::all_of(words.begin(), words.end(),
                       [&text](const std::string& w) { return ContainsNoCase(text, w); });
  };
  for (const HelpTopic& t : topics_) {
    std::string heads = t.title;
    // The line break keeps a word from matching across the end of one keyword and the start of the
    // next.
    for (const std::string& k : t.keywords) heads += "\n" + k;
    if (all_in(heads)) hits.push_back(&t);
  }
  // Hits in titles and keywords win: the body text is searched only when that first pass finds
  // nothing.
  if (!hits.empty()) return hits;
  for (const HelpTopic& t : topics_) {
    std::string body = t.title;
    for (std::size_t i = 0; i < t.lines.size(); ++i) body += "\n" + t.LineText(i);
    if (all_in(body)) hits.push_back(&t);
  }
  return hits;
}

std::vector<HelpKeyword> HelpFile::KeywordIndex() const {
  std::vector<HelpKeyword> index;
  for (const HelpTopic& t : topics_) {
    for (const std::string& k : t.keywords) index.push_back(HelpKeyword{k, t.number});
  }
  // The stable sort keeps keywords that differ only in case in file order.
  std::stable_sort(index.begin(), index.end(), [](const HelpKeyword& a, const HelpKeyword& b) {
    return CompareNoCase(a.keyword, b.keyword) < 0;
  });
  return index;
}

}  // namespace poread::platform
