/*
 * Binds the session to the message lists and the reading commands. A reading command first checks
 * MessagesReadable, then builds a fresh list environment, with conference screens where a
 * conference is to be read, and hands over to the store functions. The two bulk commands need no
 * environment: they ask, change the index and let AfterBulkChange renew the counters. The
 * environments refer to the session, so what the lists change there, such as the held status line,
 * is seen by the rest of the program.
 */
#include "session/wiring/mail_reading.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/kit/window.h"
#include "platform/os/system_info.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/reader_environment.h"
#include "session/wiring/session_contexts.h"
#include "session/wiring/speech_wiring.h"
#include "store/messages/message_decoder.h"
#include "store/reader/conference_reading.h"

namespace poread::session {
namespace {

using platform::Kit;

// Clock ticks of the pause after commands 41 and 42.
constexpr std::uint32_t kOneSecond = 18;

// After commands 41 and 42: the counts follow the index, and a window says what was done.
void AfterBulkChange(Session& s, Kit& kit, std::string_view what) {
  // The counters are worked out from the index, so this must follow the change to the index;
  // otherwise they would show the old state.
  store::Tally(s.packet.index, s.packet.counters);
  // The four extra columns are the frame and one blank on each side. The 31 characters of "Every
  // message is marked unread." give a width of 35; with 80 columns and 25 rows the window covers
  // columns 23 to 57 and rows 12 to 14.
  const int width = static_cast<int>(what.size()) + 4;
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int top = (kit.screen().Rows() - 3) / 2 + 1;
  platform::ScopedWindow window(
      kit.windows(), platform::ScreenRect{top, left, top + 2, left + width - 1},
      platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
      config::DialogColours(s.colours));
  window->Write(platform::WindowPos{1, 2}, what);
  kit.WaitKeyFor(kOneSecond);
}

// An open packet is not enough: its message base may be gone, for example after RemoveKilledMail
// took out the last message.
bool MessagesReadable(const Session& s) {
  return s.packet_open && !s.message_base_missing && s.packet.index.exists();
}

}  // namespace

store::ReadMessageHook MessageReader(Session& s, Kit& kit) {
  return ReaderHookOf(s, kit);
}

store::ListEnvironment MakeListEnvironment(Session& s, Kit& kit) {
  store::ListEnvironment env(kit, s.packet, s.config, s.language, s.work_dir);
  env.colours.pick = s.colours.Get(config::kPickListColours);
  // Copies the hot colour of the pick list, so `pick` must be set before this line.
  env.colours.to_user = env.colours.pick.hot;
  env.colours.status = config::DialogColours(s.colours);
  env.read_message = MessageReader(s, kit);
  env.subject_list = SubjectListHookOf(s, kit);
  env.participant_list = ParticipantListHookOf(s, kit);
  // Lists speak only when speech as a whole and the switch for message lists are both on.
  env.speech = s.speech && s.speech_switches.message_list;
  env.speak = SpeakerOf(s);
  env.selected_area = s.sfi.selected_area.value_or("");
  env.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  env.free_memory = [] { return platform::FreeMemory(); };
  // The address is passed, not a copy, so words that a search puts into the session's list reach
  // the message lists, and clearing them there takes them away again.
  env.keywords = &s.highlight_keywords;
  env.hold_status_line = [&s](bool hold) { s.status_line_held = hold; };
  return env;
}

store::ConferenceScreens MakeConferenceScreens(Session& s, Kit& kit) {
  // The values are matched to members by position, so a member added or moved in the struct
  // changes what each value here sets.
  store::ConferenceScreens screens{kit,
                                   s.packet,
                                   s.config,
                                   s.language,
                                   s.colours.Get(config::kPickListColours),
                                   s.colours.Get(config::kEntryScreenColours),
                                   s.speech,
                                   SpeakerOf(s),
                                   {},
                                   &s.conference_list_position};
  screens.report_problem = [&s, &kit](int number, std::string_view text) {
    KitReportView view(kit);
    ShowProblem(view, ReportSettingsOf(s), number, text);
  };
  return screens;
}

void ReadMailByConference(Session& s, Kit& kit) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ConferenceScreens screens = MakeConferenceScreens(s, kit);
  store::ReadByConference(env, screens);
}

void ReadPersonalMail(Session& s, Kit& kit) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ReadPersonalMail(env, true, true);
}

void ReadConferenceNumber(Session& s, Kit& kit, std::int32_t conference) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ConferenceScreens screens = MakeConferenceScreens(s, kit);
  // The given number takes the place of the pick from the conference list, which
  // ReadMailByConference gets by leaving this argument out.
  store::ReadByConference(env, screens, conference);
}

// True for both flags gives the same mail as ReadPersonalMail; false and true give that of
// ReadKeywordMail.
void ReadPersonalMailOf(Session& s, Kit& kit, bool direct, bool keyword) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ReadPersonalMail(env, direct, keyword);
}

void ReadKeywordMail(Session& s, Kit& kit) {
  if (!MessagesReadable(s)) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ReadPersonalMail(env, false, true);
}

void ResetAllMarks(Session& s, Kit& kit) {
  // Unlike MessagesReadable, this does not ask for the message base, since only the index is
  // changed.
  if (!s.packet_open || !s.packet.index.exists()) return;
  if (!platform::AskYesNo(kit, kClearAllMarksQuestion, false, config::DialogColours(s.colours))) {
    return;
  }
  s.packet.index.SetAllMarks(0);
  AfterBulkChange(s, kit, "Every message's marks are cleared.");
}

void ClearAllReadMarks(Session& s, Kit& kit) {
  if (!s.packet_open || !s.packet.index.exists()) return;
  if (!platform::AskYesNo(kit, kMarkAllUnreadQuestion, false, config::DialogColours(s.colours))) {
    return;
  }
  // Touches the read status alone; the marks that command 41 sets to 0 stay as they are.
  s.packet.index.ChangeStatus(store::stRead, false);
  AfterBulkChange(s, kit, "Every message is marked unread.");
}

}  // namespace poread::session
