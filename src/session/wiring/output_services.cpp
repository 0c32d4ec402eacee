/*
 * Builds the contexts that printing, the file cabinet and faxing work in, and offers short entry
 * points that build a context, add a message heading where there is one, and run one operation.
 * The contexts are made afresh for each operation, so they pick up the current settings, colours
 * and packet; what must last between operations, such as the last cabinet, the fax job and the fax
 * manager, stays in the session. Callbacks inside a context build further contexts only when they
 * are called, which lets the cabinet open the viewer and the viewer file into the cabinet.
 */
#include "session/wiring/output_services.h"

#include <algorithm>
#include <system_error>

#include "config/editors/message_editor.h"
#include "config/picklists/pick_list_file.h"
#include "config/record/colour_record.h"
#include "config/runner/command_runner.h"
#include "output/viewer/text_viewer.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/packet_screens.h"
#include "session/wiring/session_contexts.h"

namespace poread::session {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using platform::Kit;

// Printing and the cabinet share these options, so a stored reply is decoded alike for both. They
// are read from the settings at the moment a context is built.
store::DecodeOptions StoredReplyDecoding(const Session& s) {
  store::DecodeOptions options;
  options.family = store::BundleFamily::kOpp;
  options.show_seen_by = s.config.Get(config::kDisplaySeenByLine);
  // The width is held at 1 or more: a setting of 0 or -5 gives 1, and 80 stays 80.
  options.width = std::max<int>(1, s.config.Get(config::kViewMessageWidth));
  options.hide_kludges = s.config.Get(config::kSkipMailKludgeLines);
  options.tab_width = s.config.Get(config::kTabExpansionValue);
  options.line_end_char = s.line_break_char;
  return options;
}

// The fax form's help topics follow this base.
constexpr std::uint16_t kFaxFormHelpBase = 600;

// Run whenever a print or fax context is built, so a changed storage directory takes effect at the
// next operation. It must come before a test of Present(), which should see the current
// configuration.
void ConfigureFaxManager(Session& s, Kit& kit) {
  s.fax_manager.Configure(std::string(pf::TrimBlanks(s.config.Get(config::kFaxStorageDirectory))),
                          pf::FaxCommandFromEnvironment());
  // The callback is stored in the session's fax manager and outlasts this call, so the kit it
  // refers to must still exist whenever the manager polls it.
  s.fax_manager.SetInterrupt([&kit] { return kit.PollKey() == pf::kKeyEsc; });
}

}  // namespace

// End markers are left out wherever they stand, not just at the end. The reserved size is
// therefore an upper limit, and a message holding nothing but markers gives an empty list.
std::vector<std::string> MessageLines(const store::DecodedMessage& message) {
  std::vector<std::string> lines;
  lines.reserve(message.lines.size());
  for (const store::MessageLine& line : message.lines) {
    if (line.kind != store::LineKind::kEndMarker) lines.push_back(line.text);
  }
  return lines;
}

output::ListChoice PickFromListFile(Session& s, Kit& kit, std::string_view list,
                                    std::string_view title) {
  output::ListChoice choice;
  config::PickListEnv env{kit, s.colours.Get(config::kPickListColours), FileContextOf(s), {}};
  std::string list_name(list);
  // For "@PRINT" the name becomes PRINT.LIS. If that file exists as named, "@PRINT.LIS" is used;
  // otherwise the original text goes to the search for list files. A list without a leading "@"
  // skips this and reaches the picker unchanged as a file pattern.
  if (!list.empty() && list.front() == '@') {
    const std::string name = pf::DefaultExtension(pf::TrimBlanks(list.substr(1)), "LIS");
    list_name = pf::FileExists(name) ? "@" + name : config::LocateListFile(env.files, list);
    // A search result of one character or none holds no file name, so it is reduced to a bare "@",
    // an outcome that has its own picker code and ends as kMissing.
    if (list_name.size() <= 1) list_name = "@";
  }
  std::string chosen;
  const int result = config::PickFromList(env, title, list_name, chosen);
  // The picker's codes are folded into four states. Whatever is not named in the first three
  // branches counts as a choice, so a new failure code in the picker needs a branch here, or its
  // text would be taken for the user's selection.
  if (result == config::kPickCannotOpen || result == config::kPickBareAt ||
      result == config::kPickEmptyName) {
    choice.status = output::ListChoice::Status::kMissing;
  } else if (result == config::kPickNoEntries || result == config::kPickNoMatch) {
    choice.status = output::ListChoice::Status::kEmpty;
  } else if (result == config::kPickLeft) {
    choice.status = output::ListChoice::Status::kLeft;
  } else {
    choice.status = output::ListChoice::Status::kChosen;
    choice.text = std::move(chosen);
  }
  return choice;
}

output::PrintContext PrintContextOf(Session& s, Kit& kit) {
  output::PrintContext ctx(kit, s.config, s.language);
  // A null pointer stands for "no packet open"; the session's packet object exists either way and
  // must not be taken as a sign of one.
  ctx.packet = s.packet_open ? &s.packet : nullptr;
  ctx.files = FileContextOf(s);
  ctx.dialog = config::DialogColours(s.colours);
  ctx.pick_or_literal = [&s, &kit](std::string_view spec, std::string_view title,
                                   std::string_view not_found) -> std::string {
    config::PickListEnv env{kit, s.colours.Get(config::kPickListColours), FileContextOf(s), {}};
    return config::PickOrLiteral(env, spec, title, not_found);
  };
  ctx.run_command = [&s, &kit](const std::string& command) {
    return config::RunCommand(RunContextOf(s, kit), command);
  };
  ctx.decode = StoredReplyDecoding(s);
  ConfigureFaxManager(s, kit);
  // The fax callback is set only when the manager is present; otherwise submit_fax stays as the
  // context's constructor left it. The fax context is built at the time of the call, and the job
  // is the session's own, the same one the desktop's fax form uses.
  if (s.fax_manager.Present()) {
    ctx.submit_fax = [&s, &kit](const fs::path& fax_file) {
      output::FaxContext fax = FaxContextOf(s, kit);
      output::FaxPrintedMessage(fax, s.fax_job, fax_file);
    };
  }
  return ctx;
}

output::CabinetContext CabinetContextOf(Session& s, Kit& kit) {
  output::CabinetContext ctx(kit, s.config, s.language, s.last_cabinet);
  ctx.packet = s.packet_open ? &s.packet : nullptr;
  ctx.files = FileContextOf(s);
  ctx.dialog = config::DialogColours(s.colours);
  ctx.pick = s.colours.Get(config::kPickListColours);
  ctx.pick_from_list = [&s, &kit](std::string_view list, std::string_view title) {
    return PickFromListFile(s, kit, list, title);
  };
  ctx.run_command = [&s, &kit](const std::string& command) {
    return config::RunCommand(RunContextOf(s, kit), command);
  };
  // The viewer context is made inside the callback because the viewer can itself file text, which
  // builds a cabinet context again. Building on demand keeps the two from having to create each
  // other in advance.
  ctx.view_file = [&s, &kit](const fs::path& file) {
    output::ViewerContext viewer = ViewerContextOf(s, kit);
    output::ViewFile(viewer, file, "", false);
  };
  ctx.view_lines = [&s, &kit](std::string_view name, const std::vector<std::string>& lines) {
    output::ViewerContext viewer = ViewerContextOf(s, kit);
    output::ViewLines(viewer, name, lines, "", false);
  };
  ctx.decode = StoredReplyDecoding(s);
  return ctx;
}

output::MessageHeading HeadingOfMessage(const Session& s, std::int16_t conference,
                                        std::uint32_t number, const store::MsgHeader& header) {
  return output::HeadingOf(s.packet, conference, number, header);
}

output::PrintOutcome PrintDecodedMessage(Session& s, Kit& kit, bool batch, std::int16_t conference,
                                         std::uint32_t number,
                                         const store::DecodedMessage& message) {
  output::PrintContext ctx = PrintContextOf(s, kit);
  const output::MessageHeading heading = HeadingOfMessage(s, conference, number, message.header);
  // The heading is passed by address and lives on this function's stack, so it is valid for the
  // duration of this call only. The same holds in FileDecodedMessage.
  return output::PrintMessage(ctx, batch, output::kPrinterList, MessageLines(message), &heading);
}

output::FileOutcome FileDecodedMessage(Session& s, Kit& kit, bool silent, std::string_view cabinet,
                                       std::int16_t conference, std::uint32_t number,
                                       const store::DecodedMessage& message) {
  output::CabinetContext ctx = CabinetContextOf(s, kit);
  const output::MessageHeading heading = HeadingOfMessage(s, conference, number, message.header);
  return output::FileMessage(ctx, silent, cabinet, MessageLines(message), &heading);
}

void FileViewedText(Session& s, Kit& kit, const std::vector<std::string>& lines) {
  output::CabinetContext ctx = CabinetContextOf(s, kit);
  // The null heading marks plain text without a message behind it, and false asks for the cabinet,
  // starting from the last one used.
  output::FileMessage(ctx, false, s.last_cabinet, lines, nullptr);
}

void PrintViewedText(Session& s, Kit& kit, const std::vector<std::string>& lines) {
  output::PrintContext ctx = PrintContextOf(s, kit);
  output::PrintText(ctx, lines);
}

output::FaxContext FaxContextOf(Session& s, Kit& kit) {
  ConfigureFaxManager(s, kit);
  output::FaxContext ctx(kit, s.config, s.language, s.fax_manager);
  ctx.files = FileContextOf(s);
  ctx.entry = s.colours.Get(config::kEntryScreenColours);
  ctx.dialog = config::DialogColours(s.colours);
  // Without an open packet the name is left alone, so a user name from a packet closed earlier
  // does not reach the fax form.
  if (s.packet_open) ctx.user_name = s.packet.description.UserName;
  ctx.pick_or_literal = [&s, &kit](std::string_view spec, std::string_view title,
                                   std::string_view not_found) -> std::string {
    config::PickListEnv env{kit, s.colours.Get(config::kPickListColours), FileContextOf(s), {}};
    return config::PickOrLiteral(env, spec, title, not_found);
  };
  ctx.edit_file = [&s, &kit](const std::string& file) {
    KitReportView view(kit);
    config::EditFile(EditorEnvironmentOf(s, kit, view), file);
  };
  ctx.help = [&s, &kit](std::uint16_t index) {
    // The base has to be set before the request, because the request itself carries only the
    // form's own index.
    s.help.Bases().current = kFaxFormHelpBase;
    s.help.Request(kit, platform::HelpScreenKind::kEntryScreen, index);
  };
  ctx.bell = [&s, &kit] {
    if (s.config.Get(config::kStandardBellOn)) kit.screen().Bell();
  };
  return ctx;
}

void SendFaxFromDesktop(Session& s, Kit& kit) {
  output::FaxContext ctx = FaxContextOf(s, kit);
  // The form works on the session's fax job rather than a local one, so the job outlives this call
  // and is also what a later fax of a printed message receives.
  output::SendFax(ctx, s.fax_job);
}

void ShowFaxStatus(Session& s, Kit& kit) {
  output::FaxContext ctx = FaxContextOf(s, kit);
  output::FaxStatus(ctx);
}

void ViewFileCabinet(Session& s, Kit& kit) {
  output::CabinetContext ctx = CabinetContextOf(s, kit);
  output::ViewCabinet(ctx);
}

}  // namespace poread::session
