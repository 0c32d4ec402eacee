#pragma once
// The plain-line part of start-up: everything that happens before the screen is taken
// over (switches, environment, program files, configuration, upgrade, language file,
// directories, log name). Kept apart from the screen part so it can be run and checked
// without a terminal.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "session/app/session_state.h"

namespace poread::session {

/// What start-up reads from the world around it.
struct StartupEnvironment {
  std::string current_dir;   ///< with or without a trailing "/"
  std::string program_path;  ///< the executable's directory
  /// Environment variable lookup (PSFP, PESP, PATH, SFI).
  std::function<std::optional<std::string>(std::string_view)> getenv;
  /// Prints one plain line (before the screen is taken over).
  std::function<void(std::string_view)> print_line;
};

/// The exit status of a run given a switch the program does not know.
inline constexpr int kUnknownSwitchExit = 2;

/// Outcome of the plain-line start-up.
struct PrepareResult {
  bool ok = true;  ///< false: the run must end now with `exit_code`
  int exit_code = 0;
};

/// Runs the start-up steps that need no screen, in order: "-?" or "--help" prints the
/// switch list and ends the run with 0, an unknown switch is named and ends it with
/// kUnknownSwitchExit; then switches, the search list,
/// POLANG.DEF, the swap directory, the program files, the configuration and colours with
/// the upgrade of older records, the language file, the run-time directories with the
/// switches -W -R -M -O and the "WORK" subdirectory, and the log file name. Failures that
/// end the run print their lines through `env.print_line` and give ok = false.
PrepareResult PrepareSession(Session& session, const StartupEnvironment& env);

/// The log file of a "POREAD.LOG Path" setting: "" (no log) for a value beginning "NUL" in
/// any case, `user_dir` + "poread.log" for an empty value (the program's own directory is
/// never written), else the directory (a relative one taken from `startup_path`) +
/// "poread.log".
std::string LogFileFor(std::string_view setting, std::string_view user_dir,
                       std::string_view startup_path);

/// The inbound or outbound directory in use for a directory setting (or -M, -R): empty for
/// an empty setting, else fully expanded against `startup_path` with a trailing "/".
std::string RunDirectoryFor(std::string_view setting, std::string_view startup_path);

/// Where the user's own files are written: the directory of the configuration file given
/// with -C (fully expanded against `startup_path`), else `startup_path`; trailing "/".
std::string UserDirectoryFor(std::span<const std::string> args, std::string_view startup_path);

/// The work directory in use for a configured (or -W) base: the "WORK" subdirectory of the
/// base, or of `startup_path` when the base is empty; fully expanded, trailing "/".
std::string WorkDirectoryFor(std::string_view base, std::string_view startup_path);

}  // namespace poread::session
