#pragma once
// Starting a program as a child process and waiting for it.
//
// A child gets the reader's environment with the plan's entries put over it, default
// signal handling, the standard input and output it is given, and its own directory;
// then it is executed directly (never through a shell unless the plan names one). Whether
// the exec worked comes back through a close-on-exec pipe before the reader goes on, so
// a program that cannot be started is told apart from one that ran and failed.
//
// While a child owns the reader's terminal the reader ignores SIGINT and SIGQUIT (the
// child gets them), as system() does.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::config {

/// `DosError` values.
inline constexpr int kDosErrorNone = 0;
inline constexpr int kDosErrorNotFound = 2;    ///< program not found or not startable
inline constexpr int kDosErrorBadWindow = 99;  ///< window form refused
inline constexpr int kRedirectCreateFailed = -1;
inline constexpr int kRedirectOpenFailed = -2;

/// The outcome of a run.
struct RunResult {
  int dos_error = kDosErrorNone;  ///< `DosError`
  int exit_code = 0;              ///< `ExitCode`
  bool Ok() const { return dos_error == 0 && exit_code == 0; }
  friend bool operator==(const RunResult&, const RunResult&) = default;
};

/// Files and place of a child process. Descriptors of -1 keep the reader's own.
struct ChildSetup {
  std::string directory;  ///< empty = the reader's current directory
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

/// What to execute: the full program path, its argument vector and the environment
/// entries ("NAME=value") that replace or add to the reader's own.
struct ExecPlan {
  std::string path;
  std::vector<std::string> argv;
  std::vector<std::string> env;
};

/// A child that was forked; `started` tells whether its program was executed.
struct StartedChild {
  pid_t pid = -1;
  bool started = false;
};

/// Forks and executes `plan`. With `controlling_terminal` (the name of a terminal
/// device) the child starts its own session with that terminal as its controlling
/// terminal and its standard input, output and error. nullopt when no child could be
/// made. The caller waits for the child (WaitForChild) in every case.
std::optional<StartedChild> StartChild(const ExecPlan& plan, const ChildSetup& setup,
                                       const std::string& controlling_terminal = {});

/// Waits for `pid` to end; its wait status (0 when it cannot be waited for).
int WaitForChild(pid_t pid);

/// The exit code of a wait status: the program's exit status, or 128 + the signal
/// number when a signal ended it.
int ExitCodeOf(int status);

/// Runs `plan` on the reader's own terminal (the caller has handed it over) and waits.
RunResult RunOnTerminal(const ExecPlan& plan, const ChildSetup& setup);

}  // namespace poread::config
