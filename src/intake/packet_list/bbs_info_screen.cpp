/*
 * Lets the user edit the texts of a BBS information record and shows its statistics below them.
 * EditBbsInfo loads the record, ties its strings to the fields of an entry screen, adds the lines
 * made by BbsStatisticsLines and runs the screen. The record goes back to the file after an
 * accept; on a cancel the edited copy is dropped.
 */
#include "intake/packet_list/bbs_info_screen.h"

#include <algorithm>

#include "platform/kit/entry_screen.h"
#include "platform/kit/notice.h"
#include "session/services/text_ids.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;

constexpr int kShown = 29;
constexpr int kFieldCol = 30;
constexpr int kWindowWidth = 62;

}  // namespace

std::vector<std::string> BbsStatisticsLines(const BbsInfoRec& rec) {
  std::vector<std::string> lines;
  std::string totals = "Total Msgs: " + std::to_string(rec.TotalMessages);
  // The percentage is left out when there are no messages, as after a statistics refresh has
  // cleared the counts.
  if (rec.TotalMessages > 0) {
    totals += "  " + std::to_string(ReadPercent(rec.ReadMessages, rec.TotalMessages)) + "% read";
  }
  if (rec.PersonalMessages > 0) {
    totals += "  Total Direct: " + std::to_string(rec.PersonalMessages) + "  " +
              std::to_string(ReadPercent(rec.PersonalRead, rec.PersonalMessages)) + "% read";
  }
  lines.push_back(totals);
  // Conference 0 counts as a real one here, so a zero record gives this second line too.
  if (rec.LastConference != -1) {
    lines.push_back("Last Area Read : " + std::to_string(rec.LastConference) + "  Msg # " +
                    std::to_string(rec.LastMessage));
  }
  return lines;
}

bool EditBbsInfo(IntakeSession& s, pf::Kit& kit, const std::filesystem::path& file) {
  // The read code is not looked at: a failed read gives a zero record, which serves as the blank
  // form for a new file.
  BbsInfoRec rec = ReadBbsInfo(file).record;
  // Centres a window of about 13 rows: 25 screen rows give (25 - 13) / 2 + 1 = 7. The max keeps
  // the top on the screen when there are fewer rows.
  const int top = std::max(1, (kit.screen().Rows() - 13) / 2 + 1);
  const int left = (pf::kScreenCols - kWindowWidth) / 2 + 1;
  pf::EntryScreen es(kit, pf::ScreenRect{top, left, 0, left + kWindowWidth - 1},
                     "[ PACKET SESSION INFORMATION ]", s.colours.Get(config::kEntryScreenColours));
  es.SetSubtitle(s.Text(session::text::kEntryScreenPrompt));
  const int id_len = static_cast<int>(kBbsIdCapacity);
  // The fields work on the strings of `rec` itself, so it must outlive the screen, and nothing
  // needs copying back after Run.
  es.AddString({1, 2, kFieldCol}, "Remote Host Pondra ID    :", rec.RemoteHostId, id_len, id_len)
      .Trim();
  es.AddString({2, 2, kFieldCol}, "Remote Host System Name  :", rec.SystemName,
               static_cast<int>(kBbsSystemNameCapacity), kShown)
      .Trim();
  es.AddString({3, 2, kFieldCol}, "Remote Host Sysop Name   :", rec.SysopName,
               static_cast<int>(kBbsSysopCapacity), kShown)
      .Trim();
  es.AddString({4, 2, kFieldCol}, "Remote Host Phone Number : ", rec.PhoneNumber,
               static_cast<int>(kBbsPhoneCapacity), static_cast<int>(kBbsPhoneCapacity))
      .Trim();
  es.AddString({5, 2, kFieldCol}, "Reader Menu File Name    : ", rec.MenuFile,
               static_cast<int>(kBbsFileNameCapacity), kShown)
      .Trim();
  es.AddString({6, 2, kFieldCol}, "Reader Config File Name  : ", rec.ConfigFile,
               static_cast<int>(kBbsFileNameCapacity), kShown)
      .Trim();
  // Statistics start below a gap after the sixth field. One line puts the buttons on row 10, two
  // lines on row 11.
  int row = 8;
  for (const std::string& line : BbsStatisticsLines(rec)) es.AddText({row++, 2}, line);
  es.AddOkCancel(row + 1);
  if (es.Run() != pf::kEntryAccept) return false;
  if (WriteBbsInfo(file, rec) != 0) {
    pf::TimedNotice(kit, "The BBS information file " + file.string() + " could not be written.");
    // A failed write returns the same value as a cancel; the notice is what tells the user the
    // difference.
    return false;
  }
  return true;
}

}  // namespace poread::intake
