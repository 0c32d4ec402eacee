/*
 * Runs the reader's commands that need another part of the program, by calling optional callbacks
 * held in the environment. The usual path is to test that the callback exists, do any checks or
 * exports it needs, call it with the message or a file, and finish with AfterAction, which brings
 * the reply mark and the screen up to date. Commands for outside programs share ExportAndRun,
 * which writes the message to a work file and puts that file's name into the command line.
 */
#include "store/reader/message_reader/message_actions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"
#include "store/reader/message_reader/quote_collection.h"
#include "store/reader/message_reader/reader_state.h"
#include "store/reader/message_reader/text_page.h"
#include "store/reader/quoting.h"

namespace poread::store {
namespace {

namespace pf = platform;

constexpr int kTaglineNoticeSeconds = 10;

bool DiskAllows(ReaderState& r) {
  const std::uint64_t free =
      r.env.free_disk ? r.env.free_disk() : pf::FreeDiskSpace(r.env.work_dir);
  // The refusal limit is tested first, so a disk below both limits gives the problem report alone.
  // Between the two limits the user is warned and the action still goes ahead.
  if (free < kLowDiskRefusalBytes) {
    r.Report(session::ReportKind::kProblem, session::problem::kNoDiskSpace);
    return false;
  }
  if (free < kLowDiskWarningBytes) {
    r.Report(session::ReportKind::kWarning, session::problem::kLowDiskSpace);
  }
  return true;
}

// Hands the message to `action` (a missing one: the notice naming `feature`); an action
// that `writes` checks the disk space first.
void HandOver(ReaderState& r, const std::function<void(const ReaderMessage&)>& action,
              std::string_view feature, bool writes) {
  if (!action) {
    r.Unavailable(feature);
    return;
  }
  // The disk is checked only once the action is known to exist, so a missing one gives its notice
  // and no disk report.
  if (writes && !DiskAllows(r)) return;
  action(r.Message());
  AfterAction(r);
}

// The export of the message with its header block, as outside programs and forms read it.
ExportRequest ExportOf(const ReaderState& r) {
  ExportRequest request;
  request.tag = std::string(kReaderExportTag);
  request.date = SortText(r.decoded.header.DateWritten);
  request.from = r.decoded.header.From;
  request.to = r.decoded.header.To;
  request.subject = r.decoded.header.Subject;
  request.end_marker = r.EndMarker();
  return request;
}

void ExportAndRun(ReaderState& r, const std::string& command, bool no_header) {
  // Tested before the export, so no work file is written when nothing could read it.
  if (!r.env.actions.run_command) {
    r.Unavailable("Running programs");
    return;
  }
  const std::filesystem::path file = r.env.work_dir / std::string(kExportFileName);
  ExportRequest request = ExportOf(r);
  request.no_header = no_header;
  // A failed export stops here, because the program would otherwise run on a missing or incomplete
  // file.
  if (ExportWithHeader(file, request, r.lines) != 0) {
    pf::TimedNotice(r.kit, "The message could not be written to " + file.string() + ".");
    return;
  }
  r.env.actions.run_command(CommandWithFileName(command, file.string()));
  AfterAction(r);
}

}  // namespace

void Reply(ReaderState& r, char kind) {
  if (!r.env.actions.reply) {
    r.Unavailable("Replying");
    return;
  }
  if (!DiskAllows(r)) return;
  // The quotes must be written before the test below, since it is the presence of the buffer file
  // that decides whether the question is asked.
  WriteCollectedQuotes(r);
  const std::filesystem::path buffer = QuoteBufferPath(r.env.work_dir);
  std::filesystem::path start_text;
  if (pf::FileExists(buffer) && pf::AskYesNo(r.kit, r.Text(session::text::kUseQuoteBufferQuestion),
                                             true, r.env.colours.dialog)) {
    // An absolute path still finds the buffer if the current directory changes. When there is no
    // buffer or the answer is no, the path stays empty.
    start_text = std::filesystem::absolute(buffer);
  }
  r.env.actions.reply(kind, r.Message(), start_text);
  AfterAction(r);
}

void WriteNewMessage(ReaderState& r) {
  HandOver(r, r.env.actions.new_message, "Writing a new message", true);
}

void Forward(ReaderState& r) {
  HandOver(r, r.env.actions.forward, "Forwarding", true);
}

void Print(ReaderState& r) {
  HandOver(r, r.env.actions.print, "Printing", false);
}

void SaveMessage(ReaderState& r) {
  const std::string program = r.env.config.Get(config::kSaveFileCabinetProgram);
  // A program setting of nothing but blanks counts as not set.
  if (pf::TrimBlanks(program).empty()) {
    HandOver(r, r.env.actions.file_in_cabinet, "The file cabinet", true);
    return;
  }
  if (!DiskAllows(r)) return;
  ExportAndRun(r, program, false);
}

void ProcessMessage(ReaderState& r) {
  if (!r.env.actions.choose_process_command) {
    r.Unavailable("Mail processing");
    return;
  }
  std::optional<std::string> command = r.env.actions.choose_process_command(r.Message());
  // The reader is drawn again before the answer is looked at, so the screen is restored even when
  // no command was chosen.
  AfterAction(r);
  if (!command || pf::TrimBlanks(*command).empty()) return;
  bool no_header = false;
  const std::string upper = pf::Upper(*command);
  // The marker is found in an upper-cased copy, so "/nh" counts too, but is cut from the original
  // to keep the case of the rest. This relies on both strings having the same length. "list /nh
  // %1" becomes "list  %1", and only the first marker is removed.
  if (const std::size_t at = upper.find(kNoHeaderMarker); at != std::string::npos) {
    no_header = true;
    command->erase(at, kNoHeaderMarker.size());
  }
  ExportAndRun(r, *command, no_header);
}

void ViewAnsi(ReaderState& r) {
  if (!r.env.actions.ansi_view) {
    r.Unavailable("The ANSI viewer");
    return;
  }
  std::vector<std::string> shown;
  for (const std::string& line : r.lines) {
    // Matches any line that begins with three dashes; that line and everything after it are left
    // out.
    if (line.rfind("---", 0) == 0) break;
    if (IsKludgeLine(line)) continue;
    shown.push_back(line);
  }
  r.env.actions.ansi_view(shown);
  AfterAction(r);
}

void StealTagline(ReaderState& r) {
  if (!r.env.actions.steal_tagline) {
    r.Unavailable("Stealing a tagline");
    return;
  }
  const std::optional<std::string> file =
      r.env.actions.steal_tagline(r.kit.screen().RowText(r.page.cursor_row));
  AfterAction(r);
  if (file) {
    pf::TimedNotice(r.kit, r.env.language.Format(session::text::kTaglineStolen, *file),
                    kTaglineNoticeSeconds);
  }
}

void FillForm(ReaderState& r) {
  // Cleared before anything can return, so a refused or impossible form does not stay pending.
  r.env.run.form_pending = false;
  if (!r.env.actions.fill_form) {
    r.Unavailable("Filling in forms");
    return;
  }
  // A form name, when there is one, is itself the question shown.
  const std::string question =
      r.env.run.form_name.empty() ? r.Text(session::text::kFillFormQuestion) : r.env.run.form_name;
  if (!pf::AskYesNo(r.kit, question, true, r.env.colours.dialog)) return;
  const std::filesystem::path file = r.env.work_dir / std::string(kFormExportFileName);
  if (ExportWithHeader(file, ExportOf(r), r.lines) != 0) {
    pf::TimedNotice(r.kit, "The message could not be written to " + file.string() + ".");
    return;
  }
  r.env.actions.fill_form(file, r.Message());
  AfterAction(r);
}

void AfterAction(ReaderState& r) {
  // The mark is looked up first so that the drawing that follows works from the new state.
  r.RefreshReplyMark();
  DrawReaderScreen(r);
}

std::string CommandWithFileName(std::string_view command, std::string_view file) {
  const std::string word = config::QuoteArgument(file);
  std::string out;
  for (std::size_t i = 0; i < command.size();) {
    // Only the command is scanned, so a "%1" inside the file name is not replaced again. In "list
    // %1 /p" the two characters give way to the quoted name; a lone "%" at the end is copied as it
    // is.
    if (command.substr(i, 2) == "%1") {
      out += word;
      i += 2;
    } else {
      out += command[i++];
    }
  }
  return out;
}

}  // namespace poread::store
