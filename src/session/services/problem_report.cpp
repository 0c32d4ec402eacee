/*
 * Looks up a numbered report in a text file, puts the caller's texts into its body and shows it
 * page by page through a ReportView. ShowReport drives the whole path: ReportFile picks the file,
 * ReadReport scans it from the top and collects the body, then the view is opened, fed line by
 * line and closed. When the file cannot be opened or holds no such report, a single Notice is
 * given and no window is opened. PlainReportView carries out the same view calls on a pair of
 * streams.
 */
#include "session/services/problem_report.h"

#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::session {
namespace {

// The letters must be upper case, because HeaderTitle upper-cases the header's character before
// comparing it with them.
constexpr ReportStyle kProblemStyle{'P', 0x4F, "PROBLEM #"};
constexpr ReportStyle kWarningStyle{'W', 0x6F, "WARNING #"};
constexpr ReportStyle kAdviceStyle{'A', 0x2F, "ADVICE #"};

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxTitlePrefix = 30;
constexpr std::size_t kMaxTitleText = 80;

// Only the first four characters count, in either case, so "!End of text" closes a report too.
bool IsEnd(std::string_view line) {
  if (line.size() < 4) return false;
  return line[0] == '!' && platform::ToUpper(line[1]) == 'E' && platform::ToUpper(line[2]) == 'N' &&
         platform::ToUpper(line[3]) == 'D';
}

// The decimal number of a whole word; -1 when the word is not one.
long WordNumber(std::string_view word) {
  // Nine digits at most keep the value within a 32-bit long, so the sum below cannot overflow.
  if (word.empty() || word.size() > 9) return -1;
  long number = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// A header "!KIND number title" of the wanted kind and number: its title, else nothing.
std::optional<std::string> HeaderTitle(std::string_view line, char letter, int number) {
  // Only the letter after "!" decides the kind, so for 'P' and 12 both "!PROBLEM 12 Disk full" and
  // "!p 12 Disk full" give the title "Disk full".
  if (line.size() < 2 || line[0] != '!' || platform::ToUpper(line[1]) != letter)
    return std::nullopt;
  // Without a space the rest is empty, WordNumber then gives -1, and the line matches no report
  // number from 0 up.
  std::string_view rest = platform::TrimBlanksLeft(
      line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ')));
  std::size_t end = rest.find(' ');
  std::string_view word = rest.substr(0, end);
  if (WordNumber(word) != number) return std::nullopt;
  rest = end == std::string_view::npos ? std::string_view()
                                       : platform::TrimBlanksLeft(rest.substr(end));
  return std::string(rest);
}

// One line of the file: the line end removed, cut to the longest line the file may hold.
bool NextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // The file is opened in binary mode, so a CR before the line feed is still there and would
  // otherwise end up in titles and body lines.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return true;
}

std::string ReportFile(const ReportSettings& settings) {
  if (!settings.poert_file.empty()) return settings.poert_file;
  std::string dir = settings.current_dir.empty()
                        ? platform::CurrentDirectory()
                        : platform::WithTrailingSlash(settings.current_dir);
  return dir + "poert.dat";
}

}  // namespace

const ReportStyle& StyleOf(ReportKind kind) {
  switch (kind) {
    case ReportKind::kProblem:
      return kProblemStyle;
    case ReportKind::kWarning:
      return kWarningStyle;
    case ReportKind::kAdvice:
      return kAdviceStyle;
  }
  // Reached only when `kind` holds a value outside the enumeration.
  return kProblemStyle;
}

FoundReport ReadReport(const std::string& file, ReportKind kind, int number) {
  auto on_disk = platform::ResolveNoCase(file);
  std::ifstream in(on_disk ? *on_disk : std::filesystem::path(file), std::ios::binary);
  if (!in) return {ReportLookup::kFileMissing, {}};

  const char letter = StyleOf(kind).letter;
  std::string line;
  // The first matching header wins. Bodies of other reports pass through this loop as well, so a
  // body line shaped like the wanted header would be taken for it.
  while (NextLine(in, line)) {
    auto title = HeaderTitle(line, letter, number);
    if (!title) continue;
    FoundReport found{ReportLookup::kFound, {std::move(*title), {}}};
    // Headers are not recognised here: a report without its end line takes in everything up to the
    // next end line or the end of the file.
    while (NextLine(in, line) && !IsEnd(line)) {
      if (!line.empty() && line.front() == ';') continue;
      found.text.body.push_back(line);
    }
    return found;
  }
  return {ReportLookup::kNotFound, {}};
}

std::string InsertTexts(std::string_view line, std::string_view text1, std::string_view text2,
                        std::string_view text3) {
  const std::string_view texts[3] = {text1, text2, text3};
  bool used[3] = {false, false, false};
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '3') {
      int which = line[i + 1] - '1';
      // Each text goes in once per line: "Error %1 in %2, %1" with "5" and "WORK" becomes "Error 5
      // in WORK, %1". A repeated mark falls through and is copied as it stands.
      if (!used[which]) {
        used[which] = true;
        out.append(texts[which]);
        ++i;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

void ShowReport(ReportView& view, const ReportSettings& settings, ReportKind kind, int number,
                std::string_view text1, std::string_view text2, std::string_view text3) {
  const std::string number_text = std::to_string(number);
  FoundReport found = ReadReport(ReportFile(settings), kind, number);
  if (found.status == ReportLookup::kFileMissing) {
    view.Notice("PROBLEM # " + number_text + ": " + std::string(text1) + " " + std::string(text2) +
                    " " + std::string(text3),
                kReportNoticeSeconds);
    return;
  }
  if (found.status == ReportLookup::kNotFound) {
    view.Notice("REPORT NOT FOUND # " + number_text, kReportNoticeSeconds);
    return;
  }

  const ReportStyle& style = StyleOf(kind);
  ReportWindow window;
  window.attribute = style.attribute;
  // The two parts are cut separately, so a long title never pushes out the number. Number 7 gives
  // "PROBLEM #7", a space and up to 80 characters of title.
  window.title = (std::string(style.title_prefix) + number_text).substr(0, kMaxTitlePrefix) + " " +
                 found.text.title.substr(0, kMaxTitleText);
  if (settings.speech) view.Speak(window.title);
  view.Open(window);

  int row = 0;
  for (const std::string& body_line : found.text.body) {
    // A page is turned only when another line is waiting, so a page that ends the report
    // is not followed by an empty one.
    if (row == kReportPageLines) {
      view.WaitKey();
      view.ClearBody();
      row = 0;
    }
    // Each line is filled in on its own, so a text used in one line can be quoted again in the
    // next.
    std::string text = InsertTexts(body_line, text1, text2, text3);
    view.Line(++row, text);
    if (settings.speech) view.Speak(text);
  }
  // Holds the last page until a key is pressed; a report with an empty body also waits here once.
  view.WaitKey();
  view.Close();
}

void ShowProblem(ReportView& view, const ReportSettings& settings, int number,
                 std::string_view text1, std::string_view text2, std::string_view text3) {
  ShowReport(view, settings, ReportKind::kProblem, number, text1, text2, text3);
}

void ShowWarning(ReportView& view, const ReportSettings& settings, int number,
                 std::string_view text1, std::string_view text2, std::string_view text3) {
  ShowReport(view, settings, ReportKind::kWarning, number, text1, text2, text3);
}

// Codes 12 and 5 make the first line end in "12 (5)".
std::array<std::string, 2> FatalImportLines(int error_code, int io_code, std::string_view sysop) {
  return {
      "PONDRA ERROR CODE : " + std::to_string(error_code) + " (" + std::to_string(io_code) + ")",
      "Please have sysop, " + std::string(sysop) + ", call moravel with error code"};
}

// The seconds are ignored. std::endl flushes the prompt before the read blocks, and at the end of
// the input getline fails at once, so the call still returns.
void PlainReportView::Notice(const std::string& text, int) {
  out_ << text << '\n' << "Press Enter To Continue" << std::endl;
  std::string answer;
  std::getline(in_, answer);
}

// Keeps the prompt for WaitKey, which prints an empty line if no window was opened before.
void PlainReportView::Open(const ReportWindow& window) {
  prompt_ = window.prompt;
  out_ << window.title << '\n';
}

void PlainReportView::Line(int, const std::string& text) {
  out_ << text << '\n';
}

void PlainReportView::WaitKey() {
  out_ << prompt_ << std::endl;
  std::string answer;
  std::getline(in_, answer);
}

void PlainReportView::ClearBody() {
  out_ << '\n';
}

// Line and ClearBody do not flush, so anything still buffered is pushed out here.
void PlainReportView::Close() {
  out_.flush();
}

// The plain lines are already on the terminal, where a screen reader reads them.
void PlainReportView::Speak(const std::string&) {}

}  // namespace poread::session
