#pragma once
// The command runner: every external program the reader starts goes through here. This
// module is the run policy; the words of a command are split by shell_words.h, children
// are started by child_process.h and the window form runs on pseudo_terminal.h.
//
// A command is a line of text. Its first word may carry one run-mode marker:
//   "!" or "$"  the program is run directly (fork and exec, no shell); "<" and ">"
//               redirections in the command are done by the reader itself;
//   "#"         the command goes through the shell ("sh -c"); the "#" is dropped;
//   none        the command goes through the shell.
// An empty command, or "#" alone, starts an interactive shell ($SHELL, else /bin/sh).
//
// Direct runs never involve a shell. Their words are split the way a shell would split
// them, without any expansion (shell_words.h). So a caller quotes a name from outside
// with ShellQuote (intake/archive_command.h) for both kinds of run, and no name can ever
// run anything. Unquoted "<" and ">" are redirections; "NUL" (any case) is /dev/null.
//
// Window form: "W x1 y1 x2 y2 command" (W in any case; x = column, y = row, 1-based,
// upper-left and lower-right outer corners). The command runs through the shell on a
// pseudo-terminal inside a framed window, its output drawn in the window and the keys
// typed passed to it; with no command an interactive shell runs there, titled "Type EXIT
// to Return". A window that is not a proper rectangle on the screen is refused
// (DosError 99). The window waits for a key at the end when the run failed or -AP was
// given.
//
// Every RunCommand saves the whole screen, the cursor and the mouse state, hands the
// terminal to the program (Kit::Suspend) unless the window form keeps it, takes it back
// (Kit::Resume) and restores everything. The activity log is flushed before each run.
//
// Results: `dos_error` is 0 when the program was started, 2 when it could not be found
// or started, 99 for a refused window, -1 / -2 when a redirection file could not be
// created / opened; `exit_code` is the program's exit status (128 + the signal number
// when a signal ended it). Nothing is kept in globals: each call returns its result.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "config/runner/child_process.h"
#include "config/runner/shell_words.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "session/services/activity_log.h"
#include "session/services/problem_report.h"
#include "session/services/program_files.h"

namespace poread::config {

/// What a run needs from the session. Cheap to build; the session's wiring builds it when
/// running (session/wiring/session_contexts.h, RunContextOf) so that it carries the
/// current directories and flags. The pointers must stay valid during the run; `log` may
/// be null.
struct RunContext {
  platform::Kit* kit = nullptr;
  const ConfigRecord* config =
      nullptr;  ///< "Check Program Existence", "Clear Screen for DosCall", ShellPrompt, mouse masks
  const ColourRecord* colours = nullptr;  ///< window-form colours (kShellWindowColours)
  session::ProgramFileContext files;      ///< program lookup (never the work directory)
  session::ReportSettings reports;        ///< where problem 28 is read from
  session::ActivityLog* log = nullptr;    ///< flushed before each run; gets debug lines
  std::string startup_path;               ///< where programs run unless told otherwise
  bool debug = false;                     ///< -DEBUG: the command lines go to the log
  bool archiver_pause = false;            ///< -AP: window-form runs always wait for a key
  /// Called after every RunCommand (restarts the screen-saver countdown); may be empty.
  std::function<void()> after_run;
};

/// How one RunCommand call differs from the usual.
struct RunOptions {
  /// False skips the program existence check even when the setting asks for it.
  bool check_existence = true;
  /// Where the program runs; empty = the start-up directory. The reader's own current
  /// directory is never changed.
  std::string directory;
};

/// Runs `command` with everything around it (see the header comment): existence check
/// and problem 28, screen, cursor and mouse saved and restored, the window form, the
/// interactive shell, the prefixes and redirections.
RunResult RunCommand(const RunContext& ctx, std::string_view command,
                     const RunOptions& options = {});

/// The exec step, without any screen handling. With `use_interpreter` the command runs
/// as "sh -c command" (an empty command starts $SHELL interactively); without it the
/// command is split into words (see the header comment, no redirection here) and its
/// program, looked up like every program (session::FindProgram), is executed directly.
/// With `window`, the program runs on a pseudo-terminal drawn inside the window (keys
/// typed are passed on) until it ends; without, it runs on the reader's terminal, which
/// the caller has handed over.
RunResult RunProgram(const RunContext& ctx, std::string_view command, bool use_interpreter,
                     platform::Window* window, const ChildSetup& setup = {});

/// Leading blanks are dropped; "!" or "$" means a direct run with the "<" and ">"
/// redirections opened by the reader (-1: output file not created, -2: input file not
/// opened; the program is then not run); "#" is dropped and the command goes to the shell
/// unchanged, redirections and all, as does a command without a marker.
RunResult RedirectAndRun(const RunContext& ctx, std::string_view command, platform::Window* window,
                         const std::string& directory);

// ---------------------------------------------------------------------------------------
// The pieces, for callers and tests.

/// A parsed window-form command.
struct WindowForm {
  bool valid = false;  ///< four numbers forming a framed window that fits the screen
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  /// The command after the numbers, trimmed, " >NUL" removed; may be empty.
  std::string command;
  /// The command had no more than the five window-form words (no program).
  bool shell_only = false;
};

/// nullopt when `command` is not in the window form (first word not "W"/"w"). `rows` is
/// the screen height the window must fit.
std::optional<WindowForm> ParseWindowForm(std::string_view command, int rows);

/// The word the existence check looks up: the sixth word in the window form, else the
/// first (marker included). Empty when there is none.
std::string ProgramWord(std::string_view command);

/// The interactive shell: $SHELL when set and not empty, else /bin/sh.
std::string InteractiveShell();

/// The ShellPrompt setting (DOS PROMPT codes: $p directory, $g ">", $l "<", $b "|", $q "=",
/// $$ "$", $_ new line, $e escape, $h backspace; others dropped) as a PS1 value for the
/// interactive shell; the directory is written as ${PWD}.
std::string ShellPromptToPs1(std::string_view prompt);

}  // namespace poread::config
