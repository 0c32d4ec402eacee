// Screens of the session layer through the headless kit: the problem window and the
// colour file chooser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/record/colour_record.h"
#include "platform/kit/headless.h"
#include "session/screens/colour_choice.h"
#include "session/services/problem_window.h"
#include "support/test_support.h"

namespace poread::session {
namespace {

using platform::HeadlessKit;
using test::ScratchDir;
using test::WriteText;

// Thirty body lines do not fit the 21 body rows of the window, so two pages are expected, of 21
// and 9 lines.
TEST(ProblemWindow, ThirtyLineReportPagesAsTwentyOneAndNine) {
  ScratchDir dir;
  std::string body;
  for (int i = 1; i <= 30; ++i) body += "Line " + std::to_string(i) + " about %1\n";
  WriteText(dir / "POERT.DAT", "!PROBLEM 19 Packet not recognised\n" + body + "!END\n");

  HeadlessKit hk(25);
  // The screen is filled with a visible pattern before the snapshot, so a window that left blanks
  // behind on closing would show up in the last check.
  hk.kit().screen().Fill(hk.kit().screen().Bounds(), 0xB1, 0x10);
  const auto before = hk.kit().screen().Cells();
  // Each key wait sees one page; remember what the window showed then.
  std::vector<std::vector<std::string>> pages;
  int body_attr = 0;
  // Polls with an empty key queue are skipped, and a page equal to the one stored last is not
  // stored again. Several polls during one wait therefore still count as one page.
  hk.backend().OnPoll([&pages, &body_attr](platform::HeadlessBackend& b) {
    if (b.Pending() == 0) return;
    body_attr = b.At(2, 2).attr;
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(b.RowText(r));
    if (pages.empty() || pages.back() != rows) pages.push_back(rows);
  });
  // One key for each page: the first turns to the second page, the second closes the window.
  hk.backend().PushKeys({'a', 'b'});

  KitReportView view(hk.kit());
  ReportSettings settings;
  settings.poert_file = (dir / "POERT.DAT").string();
  ShowProblem(view, settings, 19, "/in/BBS.ZIP");

  ASSERT_EQ(pages.size(), 2u);
  const auto& first = pages[0];
  EXPECT_NE(first[0].find("PROBLEM #19 Packet not recognised"), std::string::npos) << first[0];
  EXPECT_EQ(first[1].substr(1, 24), "Line 1 about /in/BBS.ZIP");
  EXPECT_EQ(first[21].substr(1, 25), "Line 21 about /in/BBS.ZIP");
  EXPECT_EQ(first[22].substr(24, 29), "[ PRESS ANY KEY TO CONTINUE ]");
  const auto& second = pages[1];
  EXPECT_EQ(second[1].substr(1, 25), "Line 22 about /in/BBS.ZIP");
  EXPECT_EQ(second[9].substr(1, 25), "Line 30 about /in/BBS.ZIP");
  EXPECT_EQ(second[10].substr(1, 10), std::string(10, ' '));
  EXPECT_EQ(second[22].substr(24, 29), "[ PRESS ANY KEY TO CONTINUE ]");
  EXPECT_EQ(body_attr, 0x4F);                    // the problem colour
  EXPECT_EQ(hk.kit().screen().Cells(), before);  // the desktop comes back untouched
}

TEST(ColourChoice, ListsQualifyingFilesAndLoadsThePickedOne) {
  ScratchDir dir;
  config::ColourRecord blue;
  // This byte marks the record, and the session must hold the same value once the file has been
  // picked.
  blue.image()[59] = 0x1E;
  ASSERT_EQ(config::SaveColours(blue, dir / "BLUE.CLR"), 0);
  WriteText(dir / "JUNK.CLR", "not a colour file");
  config::ColourRecord base;
  ASSERT_EQ(config::SaveColours(base, dir / "POREAD.CLR"), 0);

  auto files = ListColourFiles(dir.path().string());
  ASSERT_EQ(files.size(), 2u);  // JUNK.CLR does not qualify
  EXPECT_EQ(ColourListLine(files[0]), "BLUE.CLR     - Default colors by Moravel");

  HeadlessKit hk(25);
  Session s;
  s.color_file = (dir / "POREAD.CLR").string();
  hk.backend().PushKeys({platform::kKeyEnter});  // the first entry: BLUE.CLR
  ColourChoice choice = ChooseColourFile(hk.kit(), s);
  EXPECT_EQ(choice.outcome, ColourChoice::kLoaded);
  EXPECT_EQ(s.colours.image()[59], 0x1E);

  // The chooser lists the directory that color_file lies in. No further key is queued, so an empty
  // directory has to be reported without waiting for one.
  ScratchDir empty;
  s.color_file = (empty / "POREAD.CLR").string();
  EXPECT_EQ(ChooseColourFile(hk.kit(), s).outcome, ColourChoice::kNoFiles);
}

}  // namespace
}  // namespace poread::session
