// The shipped language and problem-report files against the headers that name their
// numbers: every named number has its text or report, every text and report has a name, and
// the texts keep the markers and widths the screens rely on.

#include "session/services/text_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "session/services/problem_ids.h"

namespace {

// The build has to define POREAD_SOURCE_DIR, since the headers and data files are read from the
// source tree and not from the working directory.
const std::string kSourceDir = POREAD_SOURCE_DIR;

// Opened in binary so that line ends are handled the same on every platform; one trailing carriage
// return is removed by hand. A file that cannot be opened records a failure and yields no lines.
// EXPECT is used because ASSERT cannot return from a function that has a result.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct NamedId {
  std::string name;
  int value = 0;
  std::string comment;  // the "///" lines above it, joined
};

// The `inline constexpr int kName = N;` constants of a header with their doc comments.
std::vector<NamedId> ReadIds(const std::string& header) {
  // Only this exact layout is recognised: one constant per line, a plain decimal value and nothing
  // after the semicolon. A constant written in another way is skipped without a message, so the
  // header has to keep to this form.
  static const std::regex constant(R"(^inline constexpr int (k\w+) = (\d+);$)");
  std::vector<NamedId> ids;
  std::string comment;
  for (const std::string& line : ReadLines(kSourceDir + "/src/session/services/" + header)) {
    std::smatch match;
    if (line.rfind("///", 0) == 0) {
      // The blank after the slashes is kept and another is added at the end, so joined text begins
      // with a space and words from adjacent lines do not run together.
      comment += line.substr(3) + " ";
    } else if (std::regex_match(line, match, constant)) {
      ids.push_back({match[1], std::stoi(match[2]), comment});
      // Clearing here means a comment serves just the one constant below it; the next constant
      // needs its own or ends up with an empty comment.
      comment.clear();
    } else {
      // Any other line, even a blank one, breaks the link, so a comment counts only when it stands
      // directly above its constant.
      comment.clear();
    }
  }
  return ids;
}

// Strips control characters as well as spaces. The casts keep bytes above 127 from turning
// negative where char is signed, which would make them count as blanks.
std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

// POLANG.DEF read by the loader's rules. Faults the loader would stop at are test failures.
std::map<int, std::string> ReadLanguageFile() {
  std::map<int, std::string> texts;
  int line_number = 0;
  for (const std::string& raw : ReadLines(kSourceDir + "/data/POLANG.DEF")) {
    ++line_number;
    // The limit applies to the whole line before trimming, so indentation and trailing blanks
    // count towards the 255.
    EXPECT_LE(raw.size(), 255u) << "line " << line_number << " is too long";
    const std::string line = Trim(raw);
    if (line.empty() || std::string("!#:;").find(line[0]) != std::string::npos) continue;
    // Only a space ends the key. When there is none, the whole line is the key and the text is
    // empty.
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    // The number is taken from characters four to six of the key, and the first three are not
    // checked: ABC012 gives 012, entry 12. A shorter or longer key can still yield digits, which
    // is why the length is tested separately below.
    const std::string digits = key.size() > 3 ? key.substr(3, 3) : "";
    const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    EXPECT_TRUE(numeric && key.size() == 6) << "line " << line_number << ": key " << key;
    // EXPECT does not stop the function, so this guard is what keeps std::stoi from throwing on a
    // key without digits.
    if (!numeric) continue;
    const int number = std::stoi(digits);
    EXPECT_TRUE(number >= 1 && number <= 270) << "line " << line_number << ": number " << number;
    std::string text = blank == std::string::npos ? "" : Trim(line.substr(blank + 1));
    // Quotes protect blanks at the edges of a text, which trimming would otherwise remove. A
    // closing quote is dropped only if there was an opening one, and the second emptiness check
    // covers a text that is a lone quote.
    if (!text.empty() && text.front() == '\'') {
      text.erase(0, 1);
      if (!text.empty() && text.back() == '\'') text.pop_back();
    }
    EXPECT_FALSE(texts.count(number)) << "number " << number << " twice, line " << line_number;
    // After a duplicate has been reported, the later entry replaces the earlier one.
    texts[number] = text;
  }
  return texts;
}

// kind is the first letter of the header's keyword: P, W or A.
struct Report {
  char kind = 0;
  int number = 0;
  std::string title;
  std::vector<std::string> body;
};

// A two-state scan: a header line opens a report and !END closes it. Problems of form are recorded
// as failures and the scan goes on, so one run can show several of them.
std::vector<Report> ReadReportFile() {
  static const std::regex header(R"(^!(PROBLEM|WARNING|ADVICE) (\d+) (.+)$)");
  std::vector<Report> reports;
  bool inside = false;
  int line_number = 0;
  for (const std::string& line : ReadLines(kSourceDir + "/data/POERT.DAT")) {
    ++line_number;
    std::smatch match;
    // Comment lines are dropped even inside a report, so they neither join its body nor count
    // against its width.
    if (!line.empty() && line[0] == ';') continue;
    if (std::regex_match(line, match, header)) {
      EXPECT_FALSE(inside) << "report before line " << line_number << " has no !END";
      reports.push_back({match[1].str()[0], std::stoi(match[2]), match[3], {}});
      inside = true;
    } else if (line == "!END") {
      EXPECT_TRUE(inside) << "stray !END at line " << line_number;
      inside = false;
    } else if (inside) {
      // A header that does not match the pattern, such as one without a title, lands here when a
      // report is open, and the leading exclamation mark gives it away.
      EXPECT_FALSE(!line.empty() && line[0] == '!') << "line " << line_number;
      EXPECT_LE(line.size(), 74u) << "line " << line_number << " is wider than the window";
      reports.back().body.push_back(line);
    } else {
      EXPECT_TRUE(line.empty()) << "text outside a report at line " << line_number;
    }
  }
  EXPECT_FALSE(inside) << "the last report has no !END";
  return reports;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(TextIds, NamesAreUniqueAndNumbersFitTheTable) {
  const std::vector<NamedId> ids = ReadIds("text_ids.h");
  ASSERT_FALSE(ids.empty());
  std::set<std::string> names;
  std::set<int> values;
  for (const NamedId& id : ids) {
    EXPECT_TRUE(names.insert(id.name).second) << id.name << " twice";
    EXPECT_TRUE(values.insert(id.value).second) << id.value << " named twice, again by " << id.name;
    EXPECT_TRUE(id.value >= 1 && id.value <= 270) << id.name;
    EXPECT_FALSE(id.comment.empty()) << id.name << " has no comment";
  }
  // The parser sees what the compiler sees.
  const auto quit = std::find_if(ids.begin(), ids.end(),
                                 [](const NamedId& id) { return id.name == "kQuitQuestion"; });
  // This must stop the test, because the next line dereferences the iterator.
  ASSERT_NE(quit, ids.end());
  EXPECT_EQ(quit->value, poread::session::text::kQuitQuestion);
}

// Checked in both directions: a name without an entry stops the test at once, since its text is
// read next, while entries without a name are all listed.
TEST(TextIds, EveryNamedNumberHasATextAndEveryTextAName) {
  const std::vector<NamedId> ids = ReadIds("text_ids.h");
  const std::map<int, std::string> texts = ReadLanguageFile();
  std::set<int> named;
  for (const NamedId& id : ids) {
    named.insert(id.value);
    const auto text = texts.find(id.value);
    ASSERT_NE(text, texts.end()) << id.name << " = " << id.value << " has no entry";
    EXPECT_FALSE(text->second.empty()) << id.name << " has an empty text";
  }
  for (const auto& [number, text] : texts) {
    EXPECT_TRUE(named.count(number)) << "entry " << number << " has no name";
  }
}

// A text that takes a value has the marker its comment promises, and no other.
TEST(TextIds, ValueMarkersAgreeWithTheComments) {
  const std::map<int, std::string> texts = ReadLanguageFile();
  for (const NamedId& id : ReadIds("text_ids.h")) {
    const auto text = texts.find(id.value);
    // A missing entry is already a failure in the test above, so it is not reported again here.
    if (text == texts.end()) continue;
    for (const std::string marker : {"%s", "%1"}) {
      // Comparing the two answers catches a marker missing from the text as well as one its
      // comment does not mention.
      EXPECT_EQ(Contains(text->second, marker), Contains(id.comment, marker))
          << id.name << ": " << marker << " in \"" << text->second << "\"";
    }
  }
}

TEST(TextIds, FixedWidthTextsFitTheirScreens) {
  using namespace poread::session::text;
  const std::map<int, std::string> texts = ReadLanguageFile();
  // A missing entry becomes an empty text, so the checks below fail with a message instead of
  // dereferencing the end of the map.
  auto text_of = [&](int number) {
    const auto found = texts.find(number);
    return found == texts.end() ? std::string() : found->second;
  };
  EXPECT_EQ(text_of(kPacketListHeader).size(), 76u);
  EXPECT_EQ(text_of(kConferenceListHeader).substr(0, 18), "  Area  Msgs  Read");

  struct ButtonRow {
    std::vector<int> numbers;
    std::size_t width;
  };
  const std::vector<ButtonRow> rows = {
      {{kPacketButtonOpen, kPacketButtonTools, kPacketButtonBbsInfo, kPacketButtonLocations,
        kPacketButtonCall, kPacketButtonExit},
       10},
      {{kStoredButtonModify, kStoredButtonView, kStoredButtonPrint, kStoredButtonFile,
        kStoredButtonDelete, kStoredButtonExit},
       10},
      {{kReaderButton1, kReaderButton2, kReaderButton3, kReaderButton4, kReaderButton5,
        kReaderButton6},
       6},
  };
  for (const ButtonRow& row : rows) {
    // The set is new for each row: hot keys must differ within a row but may recur in another.
    std::set<char> hot_keys;
    for (int number : row.numbers) {
      const std::string text = text_of(number);
      // The label is the part before the bar, or the whole text if there is no bar. Only this part
      // is held to the row's width.
      const std::string label = text.substr(0, text.find('|'));
      ASSERT_FALSE(label.empty()) << "button " << number;
      EXPECT_LE(label.size(), row.width) << "button " << number << ": " << label;
      // The first letter is the hot key, compared in upper case, so labels starting with E and e
      // would clash.
      EXPECT_TRUE(hot_keys.insert(static_cast<char>(std::toupper(label[0]))).second)
          << "button " << number << " repeats the hot key " << label[0];
    }
  }
  EXPECT_TRUE(Contains(text_of(kDeleteReplyQuestion), "|"));
  // The loop counts through the values, so the six command constants have to stay consecutive.
  for (int number = kPacketCommand1; number <= kPacketCommand6; ++number) {
    EXPECT_TRUE(Contains(text_of(number), "|")) << "packet tool " << number;
  }
}

TEST(ProblemIds, EveryNumberHasAReportOfItsKindAndEveryReportAName) {
  const std::vector<NamedId> ids = ReadIds("problem_ids.h");
  const std::vector<Report> reports = ReadReportFile();
  ASSERT_FALSE(ids.empty());
  // Kind and number together form the key, so a problem and a warning may share a number in the
  // data file. The pointers stay valid because reports is not changed after it is filled.
  std::map<std::pair<char, int>, const Report*> by_key;
  for (const Report& report : reports) {
    EXPECT_TRUE(by_key.emplace(std::make_pair(report.kind, report.number), &report).second)
        << report.kind << " " << report.number << " twice";
  }
  std::set<std::pair<char, int>> named;
  std::set<int> values;
  for (const NamedId& id : ids) {
    EXPECT_TRUE(values.insert(id.value).second) << id.value << " named twice";
    const std::string comment = id.comment.substr(id.comment.find_first_not_of(' '));
    const bool problem = comment.rfind("Problem:", 0) == 0;
    const bool warning = comment.rfind("Warning:", 0) == 0;
    ASSERT_TRUE(problem || warning) << id.name << ": the comment must start with its kind";
    // Names can be tied only to P or W reports, so an ADVICE entry in the data file would fail the
    // closing loop as unnamed.
    const auto key = std::make_pair(problem ? 'P' : 'W', id.value);
    named.insert(key);
    const auto report = by_key.find(key);
    ASSERT_NE(report, by_key.end()) << id.name << " = " << id.value << " has no report of its kind";
    EXPECT_FALSE(report->second->body.empty()) << id.name;
    EXPECT_LE(report->second->title.size(), 60u) << id.name;
  }
  for (const Report& report : reports) {
    EXPECT_TRUE(named.count({report.kind, report.number}))
        << report.kind << " " << report.number << " has no name";
  }
  // The parser sees what the compiler sees.
  const auto archive = std::find_if(
      ids.begin(), ids.end(), [](const NamedId& id) { return id.name == "kArchiveNotRecognised"; });
  ASSERT_NE(archive, ids.end());
  EXPECT_EQ(archive->value, poread::session::problem::kArchiveNotRecognised);
}

}  // namespace
