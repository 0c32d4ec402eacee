/*
 * Runs a form with the session's editors, colours and directories. FillForm wraps the text editor
 * and the problem notice in callbacks, puts the directories and colours in a request, leaves the
 * filling to outbound::FillForm and announces the stored file. AddFormAction puts the same path
 * behind the reader's form action.
 */
#include "session/wiring/form_filling.h"

#include "config/editors/message_editor.h"
#include "config/record/colour_record.h"
#include "outbound/forms/form_fill.h"
#include "platform/kit/notice.h"
#include "session/services/problem_window.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/outbound_services.h"

namespace poread::session {
namespace {

constexpr int kProblemNoticeSeconds = 10;

// Needs at least one problem, because front() of an empty list is undefined. One problem is shown
// alone; three give the first one followed by " (and 2 more)".
std::string ProblemsText(const std::vector<std::string>& problems) {
  std::string text = "The form file has faults: " + problems.front();
  if (problems.size() > 1) {
    text += " (and " + std::to_string(problems.size() - 1) + " more)";
  }
  return text;
}

}  // namespace

bool FillForm(Session& s, platform::Kit& kit, const std::filesystem::path& form_file,
              std::int16_t conference, std::uint16_t reply_to, bool is_reply,
              const std::filesystem::path& storage_dir, std::string& result_name) {
  KitReportView reports(kit);
  outbound::OutboundContext ctx = OutboundContextOf(s, kit, reports);
  outbound::FormServices services;
  // This callback refers to the local `reports`, so `services` must not be used after FillForm
  // returns.
  services.edit_text = [&s, &kit, &reports](const std::filesystem::path& file, bool internal) {
    config::MessageTextRequest request;
    request.file = file.string();
    request.use_small_editor = internal;
    // The editor's 0 means success and becomes true; any other result tells the form code that the
    // edit failed.
    return config::EditMessageText(EditorEnvironmentOf(s, kit, reports), request) == 0;
  };
  services.show_problems = [&kit](const std::vector<std::string>& problems) {
    platform::TimedNotice(kit, ProblemsText(problems), kProblemNoticeSeconds);
  };
  outbound::FormRequest request;
  request.form_file = form_file;
  request.conference = conference;
  request.reply_to = reply_to;
  request.is_reply = is_reply;
  request.storage_dir = storage_dir;
  request.choice_dir = s.packet_dir;
  request.colours = s.colours.Get(config::kEntryScreenColours);
  request.pick_colours = s.colours.Get(config::kPickListColours);
  // On failure no notice is shown here, and the caller learns of it only from the return value.
  if (!outbound::FillForm(ctx, services, request, result_name)) return false;
  platform::TimedNotice(kit, "The form was stored as " + result_name + ".");
  return true;
}

void AddFormAction(store::ReaderActions& actions, Session& s, platform::Kit& kit) {
  actions.fill_form = [&s, &kit](const std::filesystem::path& form_file,
                                 const store::ReaderMessage& message) {
    std::string result;
    // FillForm itself tells the user the stored name, so both the name and the return value are
    // dropped here.
    FillForm(s, kit, form_file, message.entry.Conference, message.entry.MsgNumber, true, s.work_dir,
             result);
  };
}

}  // namespace poread::session
