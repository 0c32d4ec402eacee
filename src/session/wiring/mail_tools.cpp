/*
 * Searches the open packet and acts on the hits, and removes killed mail. SearchMail runs the
 * search screen, enters the number of hits under the keyword mail conference, and passes control
 * to one helper for the chosen operation. Reading, printing, filing and running a program go
 * through that conference with a list environment, while killing and tagging work directly on the
 * index. RemoveKilledMail is a separate command, and its outcome decides whether the session still
 * counts as having a message base.
 */
#include "session/wiring/mail_tools.h"

#include <algorithm>
#include <optional>

#include "config/record/colour_record.h"
#include "platform/kit/notice.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/mail_reading.h"
#include "session/wiring/output_services.h"
#include "session/wiring/reader_environment.h"
#include "session/wiring/session_contexts.h"
#include "store/conferences/conference_table.h"
#include "store/reader/conference_reading.h"
#include "store/removal/kill_mail.h"
#include "store/search/search_screen.h"

namespace poread::session {
namespace {

namespace pf = platform;
using platform::Kit;

constexpr std::string_view kDefaultSearchFile = "Search.txt";

// Builds a whole reader environment just to take its decoding options, so that printed, filed and
// piped messages are decoded with the reader's own settings.
store::DecodeOptions DecodingOf(Session& s, Kit& kit) {
  const store::ReaderEnvironment env = ReaderEnvironmentOf(s, kit);
  return env.decode;
}

void ReadHits(Session& s, Kit& kit, const store::SearchScreenResult& result) {
  // The list environment points at this list. Clearing it first keeps older words from mixing with
  // those of this search, and clearing it after reading keeps these words out of later lists.
  s.highlight_keywords.clear();
  for (const store::FoundWord& word : result.words) s.highlight_keywords.push_back(word.text);
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  std::int32_t conference = store::kKeywordMailConference;
  store::ReadConference(env, conference, text::kNoSearchHits);
  s.highlight_keywords.clear();
}

void PrintHits(Session& s, Kit& kit) {
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ProcessListedMessages(env, store::kKeywordMailConference, DecodingOf(s, kit),
                               [&s, &kit](const store::ListedMessage& m) {
                                 // Only a cancelled print gives false; any other outcome, even one
                                 // that is not a success, gives true. FileHits is stricter and
                                 // gives true only for kFiled.
                                 return PrintDecodedMessage(s, kit, true, m.conference,
                                                            m.msg_number, *m.message) !=
                                        output::PrintOutcome::kCancelled;
                               });
}

void FileHits(Session& s, Kit& kit, std::string_view data) {
  // Blanks around the name are dropped, so "  notes.txt " becomes "notes.txt", and a name of
  // blanks alone becomes Search.txt.
  std::string name(pf::TrimBlanks(data));
  if (name.empty()) name = kDefaultSearchFile;
  output::CabinetContext cabinet = CabinetContextOf(s, kit);
  // The full path is only for the notice; FileDecodedMessage is given the plain name.
  const std::string shown = output::CabinetPath(name, s.config, cabinet.files).string();
  const std::string notice = s.language.Format(text::kFilingSearchHits, shown);
  // Declared at function level so that the notice stays up while the messages are filed and closes
  // on return.
  std::optional<pf::ScopedWindow> window;
  output::ShowLineWindow(window, kit, notice, config::DialogColours(s.colours));
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ProcessListedMessages(env, store::kKeywordMailConference, DecodingOf(s, kit),
                               [&s, &kit, &name](const store::ListedMessage& m) {
                                 return FileDecodedMessage(s, kit, true, name, m.conference,
                                                           m.msg_number, *m.message) ==
                                        output::FileOutcome::kFiled;
                               });
}

// A blank command does nothing. Otherwise the program is run once for each listed message, not
// once for the whole set, with that message's lines and heading.
void RunOnHits(Session& s, Kit& kit, std::string_view command) {
  if (pf::TrimBlanks(command).empty()) return;
  store::ListEnvironment env = MakeListEnvironment(s, kit);
  store::ProcessListedMessages(env, store::kKeywordMailConference, DecodingOf(s, kit),
                               [&s, &kit, command](const store::ListedMessage& m) {
                                 output::PrintContext ctx = PrintContextOf(s, kit);
                                 const output::MessageHeading heading = HeadingOfMessage(
                                     s, m.conference, m.msg_number, m.message->header);
                                 const int error = output::ProcessMessageWithProgram(
                                     ctx, command, MessageLines(*m.message), &heading);
                                 // A failed run is shown to the user, and the false tells
                                 // ProcessListedMessages that this message went wrong.
                                 if (error != 0) {
                                   pf::TimedNotice(kit, output::WriteErrorText(error), 7);
                                   return false;
                                 }
                                 return true;
                               });
}

// Picks messages by their listed status rather than from the search result, so it must run before
// anything else changes that status. The counters are tallied afterwards because they depend on
// the marks.
void MarkHits(Session& s, std::uint8_t mark) {
  s.packet.index.ChangeMarksWhereStatus(mark, true, store::stListed);
  store::Tally(s.packet.index, s.packet.counters);
}

}  // namespace

void SearchMail(Session& s, Kit& kit) {
  if (!s.packet_open || s.message_base_missing || !s.packet.index.exists()) return;
  store::SearchScreenEnvironment env(kit, s.packet, s.language, s.search);
  env.files = FileContextOf(s);
  env.rules_list = s.config.Get(config::kSearchRulesList);
  env.entry = s.colours.Get(config::kEntryScreenColours);
  env.dialog = config::DialogColours(s.colours);
  env.pick = s.colours.Get(config::kPickListColours);
  env.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  const store::SearchScreenResult result = store::RunSearchScreen(env);
  // Past this line there is at least one hit, so the helpers need not deal with an empty result.
  if (!result.searched || result.cancelled || result.counts.found == 0) return;
  // Must come before the switch, because the helpers address the hits by this conference number.
  // With 12 hits the entry becomes {12, 0}.
  s.packet.counters.Set(store::kKeywordMailConference, store::ConfTotals{result.counts.found, 0});
  switch (result.operation) {
    case store::SearchOperation::kRead:
      ReadHits(s, kit, result);
      return;
    case store::SearchOperation::kPrint:
      PrintHits(s, kit);
      return;
    case store::SearchOperation::kKill:
      // Killing only sets a mark; no message is taken out of the packet here.
      MarkHits(s, store::mkKilled);
      return;
    case store::SearchOperation::kTag:
      MarkHits(s, store::mkTagged);
      return;
    case store::SearchOperation::kFile:
      FileHits(s, kit, result.data);
      return;
    case store::SearchOperation::kDos:
      RunOnHits(s, kit, result.data);
      return;
  }
}

void RemoveKilledMail(Session& s, Kit& kit) {
  if (!s.packet_open || s.message_base_missing || !s.packet.index.exists()) return;
  store::KillMailEnvironment env{
      kit, s.packet, s.language, s.work_dir, config::DialogColours(s.colours), {}, {}};
  // Stage and code reach the problem window as text, so a failure at stage 2 with code 5 is passed
  // as "2" and "5".
  env.report_failure = [&s, &kit](int stage, int code) {
    KitReportView view(kit);
    ShowProblem(view, ReportSettingsOf(s), problem::kMailRemovalFailed, std::to_string(stage),
                std::to_string(code), "");
  };
  const store::KillMailOutcome outcome = store::KillMail(env);
  // When nothing changed, the session is left exactly as it was.
  if (!outcome.changed) return;
  s.lifecycle.NoteMailRemoved(outcome.all_removed);
  // The packet stays open, but from now on the reading commands, SearchMail and this function
  // return at once, since each of them tests this flag.
  if (outcome.all_removed) s.message_base_missing = true;
}

}  // namespace poread::session
