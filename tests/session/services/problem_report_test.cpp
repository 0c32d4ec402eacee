/*
 * Checks how problem, warning and advice reports are found in the report file and shown through a
 * ReportView. RecordingView turns each call into one text, so a test compares the complete order
 * of opening, lines, key waits, clearing and closing. The fixture writes a standard report file,
 * which some tests replace or bypass. The last tests cover the text insertion, the fatal import
 * lines and the plain view, which works on streams.
 */
#include "session/services/problem_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::session {
namespace {

// Records every call as one text, in order.
class RecordingView : public ReportView {
 public:
  void Notice(const std::string& text, int seconds) override {
    events.push_back("notice " + std::to_string(seconds) + ": " + text);
  }
  // All window fields go into one text, so a change of position, colour, title or prompt fails the
  // comparison.
  void Open(const ReportWindow& w) override {
    char attr[8];
    std::snprintf(attr, sizeof attr, "%02X", w.attribute);
    events.push_back("open " + std::to_string(w.left) + "," + std::to_string(w.top) + "-" +
                     std::to_string(w.right) + "," + std::to_string(w.bottom) + " " + attr + " [" +
                     w.title + "] " + w.prompt + " @" + std::to_string(w.prompt_column) + "," +
                     std::to_string(w.prompt_row));
  }
  void Line(int row, const std::string& text) override {
    events.push_back(std::to_string(row) + ": " + text);
  }
  void WaitKey() override { events.push_back("wait"); }
  void ClearBody() override { events.push_back("clear"); }
  void Close() override { events.push_back("close"); }
  void Speak(const std::string& text) override { events.push_back("speak " + text); }

  // Every method appends to this one list, and tests that show several reports in a loop clear it
  // before each.
  std::vector<std::string> events;
};

// Number 5 is used by two kinds, so a lookup by number alone would pick the wrong report. Stray
// text and the comment inside the first body must not be shown, and the last report ends with the
// file instead of with !END.
const char kReports[] =
    "; report file\r\n"
    "stray text outside a report\r\n"
    "!PROBLEM 5 Five as a problem\r\n"
    "File %1 not found in %2\r\n"
    "; a comment inside\r\n"
    "!END\r\n"
    "!WARNING 5 Five as a warning\r\n"
    "Warned %3\r\n"
    "!END\r\n"
    "!PROBLEM 50 Fifty\r\n"
    "!END\r\n"
    "!ADVICE 7 Advice seven\r\n"
    "Advised\r\n";

class ProblemReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(dir_ / "POERT.DAT", kReports);
    // poert_file is left unset, so the report file has to be found through the current directory.
    settings_.current_dir = dir_.path().string();
  }
  test::ScratchDir dir_;
  ReportSettings settings_;
  RecordingView view_;
};

TEST_F(ProblemReportTest, ReportsAreFoundByKindAndNumber) {
  ShowProblem(view_, settings_, 5, "A", "B");
  ShowWarning(view_, settings_, 5, "A", "B", "C");
  ShowReport(view_, settings_, ReportKind::kAdvice, 7);
  // Report 50 exists as a problem but not as a warning, so the kind must match as well as the
  // number.
  ShowWarning(view_, settings_, 50);
  ShowProblem(view_, settings_, 6);
  const std::vector<std::string> expected = {
      "open 2,2-78,23 4F [PROBLEM #5 Five as a problem] [ PRESS ANY KEY TO CONTINUE ] @25,23",
      "1: File A not found in B",
      "wait",
      "close",
      "open 2,2-78,23 6F [WARNING #5 Five as a warning] [ PRESS ANY KEY TO CONTINUE ] @25,23",
      "1: Warned C",
      "wait",
      "close",
      "open 2,2-78,23 2F [ADVICE #7 Advice seven] [ PRESS ANY KEY TO CONTINUE ] @25,23",
      "1: Advised",
      "wait",
      "close",
      "notice 10: REPORT NOT FOUND # 50",
      "notice 10: REPORT NOT FOUND # 6",
  };
  EXPECT_EQ(view_.events, expected);
}

TEST_F(ProblemReportTest, MissingFileGivesOneLineForEveryKind) {
  // With no report file the number and the texts still reach the user in one notice. It says
  // PROBLEM even for a warning, and the texts are joined by blanks, so two empty ones leave two
  // blanks at the end.
  settings_.poert_file = (dir_ / "gone.dat").string();
  ShowProblem(view_, settings_, 19, "/in/BBS.ZIP");
  ShowWarning(view_, settings_, 21, "a", "b", "c");
  EXPECT_EQ(view_.events, (std::vector<std::string>{"notice 10: PROBLEM # 19: /in/BBS.ZIP  ",
                                                    "notice 10: PROBLEM # 21: a b c"}));
}

TEST_F(ProblemReportTest, LongBodyIsPagedAfter21Lines) {
  struct Case {
    int lines;
    std::vector<int> pages;
  };
  // The cases sit around the limit of 21: exactly 21 lines must not bring up an empty second page,
  // 22 leave one line for it, and an empty body still opens the window and waits once.
  const Case cases[] = {{30, {21, 9}}, {21, {21}}, {22, {21, 1}}, {0, {0}}};
  for (const auto& c : cases) {
    std::string file = "!PROBLEM 1 Long\n";
    for (int i = 1; i <= c.lines; ++i) file += "line " + std::to_string(i) + "\n";
    test::WriteText(dir_ / "POERT.DAT", file);  // no !END: the body runs to the end of the file
    view_.events.clear();
    ShowProblem(view_, settings_, 1);

    std::vector<std::string> expected = {
        "open 2,2-78,23 4F [PROBLEM #1 Long] [ PRESS ANY KEY TO CONTINUE ] @25,23"};
    int line = 0;
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
      // A wait and a clear separate two pages, while the last page ends with a wait and a close.
      // Rows start again at 1 on each page, but the line numbers run on.
      if (page > 0) expected.insert(expected.end(), {"wait", "clear"});
      for (int row = 1; row <= c.pages[page]; ++row) {
        expected.push_back(std::to_string(row) + ": line " + std::to_string(++line));
      }
    }
    expected.insert(expected.end(), {"wait", "close"});
    EXPECT_EQ(view_.events, expected) << c.lines;
  }
}

TEST_F(ProblemReportTest, SpeechSpeaksTitleAndLinesAndTitleIsCut) {
  // The 90 characters are cut to 80, and the kind and number in front do not count towards that.
  test::WriteText(dir_ / "POERT.DAT", "!PROBLEM 3 " + std::string(90, 't') + "\nOne %1\n!END\n");
  settings_.speech = true;
  ShowProblem(view_, settings_, 3, "x");
  const std::string title = "PROBLEM #3 " + std::string(80, 't');
  // The title is spoken before the window opens, and each line after it is drawn. The prompt is
  // not spoken.
  EXPECT_EQ(view_.events, (std::vector<std::string>{"speak " + title,
                                                    "open 2,2-78,23 4F [" + title +
                                                        "] [ PRESS ANY KEY TO CONTINUE ] @25,23",
                                                    "1: One x", "speak One x", "wait", "close"}));
}

TEST(ProblemReport, InsertTextsReplacesFirstOccurrenceOnly) {
  struct Case {
    std::string line, expected;
  };
  // Each placeholder is replaced once, so a second %1 stays, and the order in the line does not
  // matter. Markers other than %1 to %3 are left alone.
  const Case cases[] = {
      {"File %1 not found in %2", "File A not found in B"},
      {"%1 %1 %3 %2", "A %1 C B"},
      {"%4 %0 100%", "%4 %0 100%"},
      {"%3%2%1", "CBA"},
  };
  for (const auto& c : cases) EXPECT_EQ(InsertTexts(c.line, "A", "B", "C"), c.expected);
  // Inserted text is not searched again: the %2 that arrives with the first text stays, and the
  // line's own %2 becomes x. Replacing one marker after another over the whole line would give 50x
  // and %2.
  EXPECT_EQ(InsertTexts("%1 and %2", "50%2", "x", ""), "50%2 and x");
}

TEST(ProblemReport, FatalImportLines) {
  auto lines = FatalImportLines(3, 100, "Joe Sysop");
  EXPECT_EQ(lines[0], "PONDRA ERROR CODE : 3 (100)");
  EXPECT_EQ(lines[1], "Please have sysop, Joe Sysop, call moravel with error code");
}

TEST(ProblemReport, PlainViewPrintsLinesAndWaitsForEnter) {
  test::ScratchDir dir;
  test::WriteText(dir / "poert.dat", "!WARNING 20 Info packet\nJust news.\n!END\n");
  std::ostringstream out;
  // One newline answers the prompt of the report found, the other the notice for the missing one.
  // The last check makes sure that both were used up.
  std::istringstream in("\n\n");
  PlainReportView view(out, in);
  ReportSettings settings;
  // The name differs in case from the file written above and must still be found.
  settings.poert_file = (dir / "POERT.DAT").string();
  ShowWarning(view, settings, 20);
  ShowWarning(view, settings, 21);
  EXPECT_EQ(out.str(),
            "WARNING #20 Info packet\nJust news.\n[ PRESS ANY KEY TO CONTINUE ]\n"
            "REPORT NOT FOUND # 21\nPress Enter To Continue\n");
  EXPECT_TRUE(in.eof() || in.peek() == std::char_traits<char>::eof());
}

}  // namespace
}  // namespace poread::session
