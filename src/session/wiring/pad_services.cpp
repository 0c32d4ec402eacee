/*
 * Runs the menus and file lists through which a packet or the user's own pad file starts actions.
 * ShowServicesMenu and ShowUserPadMenu pick the file and go through ShowPadMenuOf, while
 * RunUserMenuCommand runs a single command; all three take their behaviour from PadActionsOf,
 * whose callbacks read mail, write messages, view or edit files, run programs and fill forms. The
 * from_packet flag travels with the actions to tell a packet's menu from the user's. The request
 * and upload editors stand apart and work on list files in the work directory.
 */
#include "session/wiring/pad_services.h"

#include "config/editors/message_editor.h"
#include "config/record/colour_record.h"
#include "config/runner/command_runner.h"
#include "outbound/requests/request_lists.h"
#include "output/viewer/text_viewer.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/form_filling.h"
#include "session/wiring/mail_reading.h"
#include "session/wiring/packet_screens.h"
#include "session/wiring/reply_flows.h"
#include "session/wiring/session_contexts.h"

namespace poread::session {
namespace {

namespace fs = std::filesystem;
using platform::Kit;

// The exit status a shell gives when it cannot find the program it was asked to run.
constexpr int kShellCommandNotFound = 127;
// Help topics of the two pad menus: their desktop commands.
constexpr std::uint16_t kServicesHelp = 17;
constexpr std::uint16_t kPadMenuHelp = 20;

// `file` as it is spelled on disk (any letter case), or as given when it is not there.
fs::path AsOnDisk(const fs::path& file) {
  // An unmatched name comes back unchanged rather than as an error, so callers can still create
  // the file under it or name it in a notice.
  return platform::ResolveNoCase(file).value_or(file);
}

fs::path WorkFile(const Session& s, std::string_view name) {
  return AsOnDisk(fs::path(s.work_dir) / name);
}

outbound::RequestScreenContext RequestContextOf(Session& s, Kit& kit) {
  outbound::RequestScreenContext ctx{kit, s.colours.Get(config::kEntryScreenColours),
                                     s.Text(text::kNoFileRequests), s.Text(text::kNoUploads),
                                     [&s, &kit](std::uint16_t topic) { s.help.Show(kit, topic); }};
  return ctx;
}

// A file named by the user's own command: as given when it is absolute; else in the
// start directory, or failing that the work directory (without regard to case).
fs::path UserFile(const Session& s, const fs::path& file) {
  if (file.is_absolute()) return file;
  const fs::path in_start = fs::path(s.startup_path) / file;
  // A file in the start directory wins over one of the same name in the work directory. An empty
  // work directory ends the search here, since joining it with the name would give a path relative
  // to the current directory.
  if (platform::FileExists(in_start) || s.work_dir.empty()) return in_start;
  if (std::optional<fs::path> in_work = platform::ResolveNoCase(fs::path(s.work_dir) / file)) {
    if (platform::FileExists(*in_work)) return *in_work;
  }
  // A name found in neither place resolves to the start directory, so that is where the editor is
  // pointed for a new file.
  return in_start;
}

void ViewPadFile(Session& s, Kit& kit, const fs::path& named) {
  const fs::path file = AsOnDisk(UserFile(s, named));
  if (!platform::FileExists(file)) {
    // The notice shows the name as the command gave it, not the resolved path, so the user can
    // recognise it.
    platform::TimedNotice(kit, "The file " + named.string() + " was not found.",
                          outbound::kPadNoticeSeconds);
    return;
  }
  output::ViewerContext viewer = ViewerContextOf(s, kit);
  output::ViewFile(viewer, file, file.filename().string(), false);
}

void EditPadFile(Session& s, Kit& kit, const fs::path& named) {
  // There is no existence test as in ViewPadFile: the editor is given the path even when no such
  // file is there yet.
  const fs::path file = AsOnDisk(UserFile(s, named));
  KitReportView reports(kit);
  config::EditFile(EditorEnvironmentOf(s, kit, reports), file.string());
}

void RunPadProgram(Session& s, Kit& kit, const std::string& command) {
  const config::RunResult result = config::RunCommand(RunContextOf(s, kit), command);
  // With "Check Program Existence" on, the runner has reported a missing program itself.
  const bool not_found =
      (result.dos_error == config::kDosErrorNotFound &&
       !s.config.Get(config::kCheckProgramExistence)) ||
      (result.dos_error == config::kDosErrorNone && result.exit_code == kShellCommandNotFound);
  if (not_found) {
    platform::TimedNotice(kit, ProgramNotFoundText(command), outbound::kPadNoticeSeconds);
  } else if (result.dos_error != config::kDosErrorNone &&
             result.dos_error != config::kDosErrorNotFound) {
    platform::TimedNotice(kit,
                          "The command could not be run (DOS error " +
                              std::to_string(result.dos_error) + "): " + command,
                          outbound::kPadNoticeSeconds);
  }
}

bool ConfirmPacketCommand(Session& s, Kit& kit, const std::string& command) {
  return platform::AskYesNo(kit, "The BBS's menu asks to run: " + command + "   Run it?", false,
                            config::DialogColours(s.colours));
}

void ShowPadMenuOf(Session& s, Kit& kit, const fs::path& file, bool from_packet,
                   std::uint16_t help) {
  // The actions and the look are locals that the menu uses while it runs, so ShowPadMenu has to
  // finish with them before this function returns. The help topic is captured by value for the
  // same menu.
  outbound::PadActions actions = PadActionsOf(s, kit, from_packet);
  outbound::PadMenuLook look;
  look.colours = s.colours.Get(config::kPickListColours);
  look.title = s.Text(text::kPadMenuTitle);
  look.missing_notice = s.Text(text::kPadFileMissing);
  look.on_help = [&s, &kit, help](std::uint16_t, std::int32_t) { s.help.Show(kit, help); };
  outbound::ShowPadMenu(actions, look, file);
}

}  // namespace

void EditFileRequestsOfPacket(Session& s, Kit& kit) {
  if (!s.packet_open) return;
  outbound::RequestScreenContext ctx = RequestContextOf(s, kit);
  // The limit comes from the packet's description, and the list is opened under its spelling on
  // disk, so a list stored in another letter case is continued rather than started a second time.
  outbound::EditFileRequests(ctx, s.packet.description.FileRequestLimit,
                             WorkFile(s, outbound::kRequestListName));
}

void EditUploadsOfPacket(Session& s, Kit& kit) {
  if (!s.packet_open) return;
  outbound::RequestScreenContext ctx = RequestContextOf(s, kit);
  outbound::EditUploads(ctx, s.packet.description.UploadLimit,
                        WorkFile(s, outbound::kUploadListName));
}

void ShowServicesMenu(Session& s, Kit& kit) {
  if (!s.packet_open) return;
  ShowPadMenuOf(s, kit, WorkFile(s, outbound::kServicesFileName), true, kServicesHelp);
}

void ShowUserPadMenu(Session& s, Kit& kit) {
  ShowPadMenuOf(s, kit, UserPadFile(s), false, kPadMenuHelp);
}

fs::path UserPadFile(const Session& s) {
  // The first directory that is set wins: packet, then inbound, then start directory. With no
  // packet directory and an inbound directory of "in", the pad file is looked for in "in", even if
  // the start directory holds one too.
  const std::string& dir = !s.packet_dir.empty()    ? s.packet_dir
                           : !s.inbound_dir.empty() ? s.inbound_dir
                                                    : s.startup_path;
  return AsOnDisk(fs::path(dir) / outbound::kPadFileName);
}

void RunUserMenuCommand(Session& s, Kit& kit, const std::string& command, bool from_packet) {
  outbound::PadActions actions = PadActionsOf(s, kit, from_packet);
  outbound::RunPadCommand(actions, command);
}

// Plain values such as packet_open, netmail, pad_file and work_dir are taken when the actions are
// built, while the callbacks look at the session when called. The actions should therefore be
// built anew for each menu or command and not kept across a change of packet.
outbound::PadActions PadActionsOf(Session& s, Kit& kit, bool from_packet) {
  outbound::PadActions a(kit);
  a.packet_open = s.packet_open;
  const std::int16_t netmail = s.packet.description.NetmailConference;
  // Netmail is offered only if a packet is open, its description names a netmail conference, and
  // that conference is really in the packet's list; otherwise the field stays as constructed.
  if (s.packet_open && netmail != store::kNoConference &&
      s.packet.conferences.Find(netmail).has_value()) {
    a.netmail = netmail;
  }
  a.has_conference = [&s](std::int32_t conference) {
    return s.packet.conferences.Find(conference).has_value();
  };
  a.read_conference = [&s, &kit](std::int32_t conference) {
    ReadConferenceNumber(s, kit, conference);
  };
  a.read_personal = [&s, &kit](bool direct, bool keyword) {
    ReadPersonalMailOf(s, kit, direct, keyword);
  };
  a.new_message = [&s, &kit](std::int32_t conference, const outbound::NewMessagePreset& preset) {
    // The menu works with 32-bit conference numbers and the message writer with 16-bit ones, so a
    // number must lie within -32768 to 32767 to come through the cast unchanged.
    WriteNewMessageWith(s, kit, static_cast<std::int16_t>(conference), preset);
  };
  a.view_file = [&s, &kit](const fs::path& file) { ViewPadFile(s, kit, file); };
  a.run_command = [&s, &kit](const std::string& command) { RunPadProgram(s, kit, command); };
  a.fill_form = [&s, &kit](const fs::path& form) { FillPadForm(s, kit, form); };
  a.edit_file = [&s, &kit](const fs::path& file) { EditPadFile(s, kit, file); };
  a.confirm_run = [&s, &kit](const std::string& command) {
    return ConfirmPacketCommand(s, kit, command);
  };
  a.pad_file = UserPadFile(s);
  a.work_dir = s.work_dir;
  a.from_packet = from_packet;
  return a;
}

void FillPadForm(Session& s, Kit& kit, const fs::path& form) {
  // The call needs a string for this argument, but a form filled from a pad menu has no further
  // use for it, so it is dropped on return.
  std::string stored;
  FillForm(s, kit, form, -1, 0, false, s.work_dir, stored);
}

std::string ProgramNotFoundText(const std::string& command) {
  return "The program of this command was not found: " + command;
}

}  // namespace poread::session
