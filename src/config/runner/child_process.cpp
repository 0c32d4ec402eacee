#include "config/runner/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace poread::config {
namespace {

// The environment of a child: the reader's own with `overrides` ("NAME=value") replacing
// or adding entries.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(
        overrides.begin(), overrides.end(),
        [&](const std::string& o) { return std::string_view(o).substr(0, o.find('=')) == name; });
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Keeps SIGINT and SIGQUIT away from the reader while a child owns the terminal (the
// child gets them), the way system() does.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// In the child: the errno goes down `error_fd` and the child ends.
[[noreturn]] void FailChild(int error_fd) {
  const int err = errno;
  [[maybe_unused]] ssize_t w = write(error_fd, &err, sizeof err);
  _exit(127);
}

// In the child, after fork: default signal handling, the given descriptors, the
// directory; then exec. Only async-signal-safe calls. On failure the errno goes down
// `error_fd` and the child ends.
[[noreturn]] void ExecChild(const ExecPlan& plan, char* const* argv, char* const* envp,
                            const ChildSetup& setup, int error_fd) {
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.stdin_fd >= 0 && setup.stdin_fd != STDIN_FILENO) dup2(setup.stdin_fd, STDIN_FILENO);
  if (setup.stdout_fd >= 0 && setup.stdout_fd != STDOUT_FILENO) {
    dup2(setup.stdout_fd, STDOUT_FILENO);
  }
  if (setup.stderr_fd >= 0 && setup.stderr_fd != STDERR_FILENO) {
    dup2(setup.stderr_fd, STDERR_FILENO);
  }
  if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) FailChild(error_fd);
  execve(plan.path.c_str(), argv, envp);
  FailChild(error_fd);
}

// In the child: a new session whose controlling terminal is `terminal`, which becomes
// standard input, output and error.
void TakeTerminal(const char* terminal, int error_fd) {
  setsid();
  const int slave = open(terminal, O_RDWR);
  if (slave < 0) FailChild(error_fd);
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
}

// Waits for the exec report of a freshly forked child: true when the program started.
bool Started(int error_read_fd) {
  int err = 0;
  ssize_t n;
  do {
    n = read(error_read_fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(error_read_fd);
  return n == 0;
}

}  // namespace

std::optional<StartedChild> StartChild(const ExecPlan& plan, const ChildSetup& setup,
                                       const std::string& controlling_terminal) {
  std::vector<std::string> argv_strings = plan.argv;
  std::vector<std::string> env_strings = ChildEnvironment(plan.env);
  std::vector<char*> argv = PointerArray(argv_strings);
  std::vector<char*> envp = PointerArray(env_strings);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(report[0]);
    if (!controlling_terminal.empty()) TakeTerminal(controlling_terminal.c_str(), report[1]);
    ExecChild(plan, argv.data(), envp.data(), setup, report[1]);
  }
  close(report[1]);
  return StartedChild{pid, Started(report[0])};
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

RunResult RunOnTerminal(const ExecPlan& plan, const ChildSetup& setup) {
  IgnoreInterrupts quiet;
  const std::optional<StartedChild> child = StartChild(plan, setup);
  if (!child) return {kDosErrorNotFound, 0};
  const int status = WaitForChild(child->pid);
  if (!child->started) return {kDosErrorNotFound, 0};
  return {kDosErrorNone, ExitCodeOf(status)};
}

}  // namespace poread::config
