#pragma once
// Numbered problem, warning and advice reports from the report file POERT.DAT.
//
// A caller names a report by kind and number and passes up to three short texts; the
// report's body may quote them as "%1", "%2" and "%3". The report is shown through a
// ReportView: a window with the kind's colour, 21 body lines per page. A missing file or
// report never stops the caller; a one-line notice takes the window's place.
//
// File format (plain text, lines of up to 255 characters): a header line "!PROBLEM",
// "!WARNING" or "!ADVICE", a blank, the decimal number, a blank and the title; the body
// follows up to a line "!END". Lines starting with ";" are comments; lines not starting
// with "!" outside a report are ignored.
//
// Window geometry is in 1-based screen columns and rows; body rows are 1-based inside the
// window.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace poread::session {

enum class ReportKind { kProblem, kWarning, kAdvice };

/// How a kind is found and shown.
struct ReportStyle {
  char letter;                    ///< the header's character after "!"
  std::uint8_t attribute;         ///< frame, text and title colour
  std::string_view title_prefix;  ///< "PROBLEM #", "WARNING #", "ADVICE #"
};
const ReportStyle& StyleOf(ReportKind kind);

/// A report as found in the file.
struct ReportText {
  std::string title;              ///< the header's title text
  std::vector<std::string> body;  ///< body lines, comments left out, texts not inserted
};

enum class ReportLookup { kFound, kFileMissing, kNotFound };

struct FoundReport {
  ReportLookup status = ReportLookup::kNotFound;
  ReportText text;
};

/// Reads the report of `kind` and `number` from `file` (its name on disk may differ in
/// case).
FoundReport ReadReport(const std::string& file, ReportKind kind, int number);

/// `line` with the first "%1", "%2" and "%3" of the line replaced by the three texts. The
/// inserted texts are never searched again.
std::string InsertTexts(std::string_view line, std::string_view text1, std::string_view text2,
                        std::string_view text3);

/// The report window and its key prompt.
struct ReportWindow {
  int left = 2;
  int top = 2;
  int right = 78;
  int bottom = 23;
  std::uint8_t attribute = 0;
  std::string title;
  std::string prompt = "[ PRESS ANY KEY TO CONTINUE ]";
  int prompt_column = 25;
  int prompt_row = 23;
};

/// Where reports are shown. The windowed desktop has its own; PlainReportView serves
/// before the desktop exists.
class ReportView {
 public:
  virtual ~ReportView() = default;
  /// A one-line message closed by a key or after `seconds`.
  virtual void Notice(const std::string& text, int seconds) = 0;
  /// Opens the report window with its title and key prompt.
  virtual void Open(const ReportWindow& window) = 0;
  /// Writes one body line at `row` (1-based inside the window).
  virtual void Line(int row, const std::string& text) = 0;
  /// Waits for any key.
  virtual void WaitKey() = 0;
  /// Clears the window's body for the next page.
  virtual void ClearBody() = 0;
  virtual void Close() = 0;
  /// Hands a text to the speech output.
  virtual void Speak(const std::string& text) = 0;
};

/// Where the report file is and whether texts are spoken.
struct ReportSettings {
  std::string poert_file;   ///< empty: "poert.dat" in the current directory
  std::string current_dir;  ///< empty: the process's current directory
  bool speech = false;
};

/// Body lines per page.
inline constexpr int kReportPageLines = 21;
/// Seconds a one-line notice stays up.
inline constexpr int kReportNoticeSeconds = 10;

/// Shows report `number` of `kind` and returns when the user has read it. When the file
/// cannot be opened the notice reads "PROBLEM # " + number + ": " + text1 + " " + text2 +
/// " " + text3 (for every kind); when the report is missing, "REPORT NOT FOUND # " +
/// number.
void ShowReport(ReportView& view, const ReportSettings& settings, ReportKind kind, int number,
                std::string_view text1 = {}, std::string_view text2 = {},
                std::string_view text3 = {});
void ShowProblem(ReportView& view, const ReportSettings& settings, int number,
                 std::string_view text1 = {}, std::string_view text2 = {},
                 std::string_view text3 = {});
void ShowWarning(ReportView& view, const ReportSettings& settings, int number,
                 std::string_view text1 = {}, std::string_view text2 = {},
                 std::string_view text3 = {});

/// The two lines printed when an importer meets a record it cannot read. The caller prints
/// them, waits 5 seconds, removes the work area and ends the run.
std::array<std::string, 2> FatalImportLines(int error_code, int io_code, std::string_view sysop);

/// Reports as plain lines on a stream, each wait answered by Enter on the input stream.
/// Timed notices also wait for Enter.
class PlainReportView : public ReportView {
 public:
  PlainReportView(std::ostream& out, std::istream& in) : out_(out), in_(in) {}
  void Notice(const std::string& text, int seconds) override;
  void Open(const ReportWindow& window) override;
  void Line(int row, const std::string& text) override;
  void WaitKey() override;
  void ClearBody() override;
  void Close() override;
  void Speak(const std::string& text) override;

 private:
  std::ostream& out_;
  std::istream& in_;
  std::string prompt_;
};

}  // namespace poread::session
