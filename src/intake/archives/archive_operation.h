#pragma once
// Running one archive operation (add, extract, delete, view, freshen) on a packet, reply
// or hold archive, either through the internal ZIP library or through an external
// archiver command.
//
// Who runs it is the session's archiver choice (IntakeSession::archiver_choice). With
// "Use Archiver Detector :" on and the choice undecided, the archive is identified
// (ArchiverTable::Identify with "Use Internal Zipper   :"): a ZIP archive with the
// internal zipper on makes the choice the library for the rest of the session; an
// archive nothing recognises is refused (problem 19); any other result keeps the choice
// undecided and runs the operation's command, the recognised definition's command
// replacing the configured one. An archive that does not exist yet (a new reply) runs
// the configured command. With the detector off the choice is the external commands.
//
// External commands get the archive and the file specification put in by
// SubstituteArchiveCommand (every name quoted for the shell; masks passed to the
// archiver as its own wildcards; files to add passed as the names found on disk), their
// output sent to /dev/null, and run in the operation's directory through the command
// runner. Each run is logged as the operation's log name padded to 10 characters, ": "
// and the command. The library runs in a progress window ("Uncompressing.",
// "Compressing." or "Deleting." + " Please Wait") that shows each member and the status.
//
// Extraction, by either road, never leaves a symbolic link in the directory it
// extracted into: links an external archiver made are removed, so nothing written there
// later can be sent elsewhere through one. Members the library cannot read (methods
// it does not know, encryption) are extracted with the ZIP definition's EXTRACT command
// instead.

#include <optional>
#include <string>
#include <string_view>

#include "config/runner/command_runner.h"
#include "intake/archives/archive_command.h"
#include "intake/archives/archiver_table.h"
#include "intake/archives/intake_env.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"

namespace poread::intake {

/// The operation's name in the log line: "ADD", "EXPAND", "DELETE", "VIEW", "FRESHEN".
const char* OperationLogName(ArchiveOperation operation);

/// Deflate levels of the internal ZIP library: replies and other archives the reader
/// builds (small, packed as tightly as the library can), and the reader's state stored
/// back into the packet at quitting (MAIL.FDX of a large packet is megabytes of similar
/// entries, which level 1 packs many times faster than the higher levels and nearly as
/// small).
inline constexpr int kArchiveDeflateLevel = 9;
inline constexpr int kStateDeflateLevel = 1;

/// One archive operation.
struct ArchiveRequest {
  ArchiveOperation operation = ArchiveOperation::kExtract;
  /// The archive, a full path.
  std::string archive;
  /// What to work on: masks the program wrote ("*.*") or literal names.
  FileSpec spec;
  /// The text shown in a window while an external command runs (empty: no window).
  std::string message;
  /// Problem reported when an external command fails (0: none).
  int problem = 0;
  /// Restore the archive's modification time afterwards.
  bool keep_date = false;
  /// Where files are extracted to and added from; empty = the current directory.
  std::string directory;
  /// Deflate level of the internal ZIP library for added files (1 fast .. 9 small).
  int deflate_level = kArchiveDeflateLevel;
};

/// What the operation did.
struct ArchiveOutcome {
  bool ok = false;
  /// Refused before running: the archive was not recognised (problem 19 shown), or no
  /// command exists for the operation.
  bool refused = false;
  bool library = false;   ///< ran in the internal ZIP library
  int zip_status = 0;     ///< the library's status (0 when not run there)
  config::RunResult run;  ///< the external command's codes (zero when not run)
  std::string command;    ///< the command as logged
  /// A library extraction met a member stored with the deflate method.
  bool deflate_used = false;
};

/// Runs the operation as the header comment describes, with the log line, the message
/// window, the problem reports (19; the request's problem, or 8 for DOS error codes 4 to
/// 11, 21 and 22, with the exit code, the DOS error and the log name; 70 for a library
/// failure, after its key wait), the -AP key wait and the keep-date restore. For an add
/// or freshen run by an external command, program masks are turned into the names of
/// the matching files first; when none matches nothing runs and the operation succeeds
/// (as the library's "No files to compress" does). Updates the session's archiver
/// choice and, for external runs, IntakeSession::archive_dos_error and archive_exit_code.
ArchiveOutcome RunArchiveOperation(IntakeEnv& env, const ArchiveRequest& request);

/// Removes the symbolic links in `dir` (not in its subdirectories). Returns how many.
int RemoveSymlinks(const std::string& dir);

/// A framed one-line message in the middle of the screen while work goes on (an empty
/// text shows nothing); the screen beneath comes back when it is closed or destroyed.
class MessageWindow {
 public:
  MessageWindow(platform::Kit& kit, const platform::WindowColors& colours, std::string_view text);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
  void Close();

 private:
  platform::Kit& kit_;
  std::optional<platform::ScopedWindow> window_;
};

/// Shows problem `number` with its texts through the environment's report view.
void ShowProblem(IntakeEnv& env, int number, std::string_view t1 = {}, std::string_view t2 = {},
                 std::string_view t3 = {});
/// Language text `number` with its "%s" replaced by `value`.
std::string TextWith(const IntakeSession& session, int number, std::string_view value);

}  // namespace poread::intake
