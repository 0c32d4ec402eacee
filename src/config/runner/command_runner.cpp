#include "config/runner/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/kit/keys.h"
#include "platform/text/cp437.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/problem_window.h"

extern char** environ;

namespace poread::config {
namespace {

using platform::Kit;
using platform::Window;
using platform::WindowPos;

constexpr std::string_view kWindowShellTitle = "Type EXIT to Return";
constexpr std::string_view kShellBanner = "Type EXIT to RETURN to Caldin Pondra";
constexpr std::string_view kPlainShell = "/bin/sh";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsMarker(char c) {
  return c == '!' || c == '$' || c == '#';
}

// Quote scanning shared by every parser below. Walks `text` and reports, for each
// character, whether it stands outside any quote; the callback gets the index and that
// flag. Returns false when a quote is left open.
template <typename Visit>
bool ScanQuotes(std::string_view text, Visit visit) {
  enum class State { kPlain, kSingle, kDouble } state = State::kPlain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case State::kPlain:
        if (c == '\\' && i + 1 < text.size()) {
          visit(i, false);
          visit(++i, false);
          continue;
        }
        if (c == '\'') state = State::kSingle;
        if (c == '"') state = State::kDouble;
        visit(i, state == State::kPlain);
        break;
      case State::kSingle:
        if (c == '\'') state = State::kPlain;
        visit(i, false);
        break;
      case State::kDouble:
        if (c == '\\' && i + 1 < text.size() && std::strchr("\"\\$`", text[i + 1]) != nullptr) {
          visit(i, false);
          visit(++i, false);
          continue;
        }
        if (c == '"') state = State::kPlain;
        visit(i, false);
        break;
    }
  }
  return state == State::kPlain;
}

// The words of `text` as written (quotes kept), split at unquoted blanks. nullopt when a
// quote is left open.
std::optional<std::vector<std::string_view>> RawWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  const bool closed = ScanQuotes(text, [&](std::size_t i, bool plain) {
    if (plain && IsBlank(text[i])) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
  });
  if (!closed) return std::nullopt;
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// Removes the quoting of one piece of text; unquoted blanks are kept as they are.
std::string Unquote(std::string_view text) {
  std::string out;
  enum class State { kPlain, kSingle, kDouble } state = State::kPlain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case State::kPlain:
        if (c == '\\' && i + 1 < text.size()) {
          out += text[++i];
        } else if (c == '\'') {
          state = State::kSingle;
        } else if (c == '"') {
          state = State::kDouble;
        } else {
          out += c;
        }
        break;
      case State::kSingle:
        if (c == '\'') {
          state = State::kPlain;
        } else {
          out += c;
        }
        break;
      case State::kDouble:
        if (c == '\\' && i + 1 < text.size() && std::strchr("\"\\$`", text[i + 1]) != nullptr) {
          out += text[++i];
        } else if (c == '"') {
          state = State::kPlain;
        } else {
          out += c;
        }
        break;
    }
  }
  return out;
}

// A word for a command line: as it is when nothing in it is special to the shell,
// otherwise single-quoted.
std::string QuoteWord(std::string_view word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:@%=", c) != nullptr;
  });
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::optional<int> Number(std::string_view word) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Removes every " >NUL" (any case) from `text`.
std::string WithoutNulRedirection(std::string_view text) {
  constexpr std::string_view kNul = " >NUL";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + kNul.size() <= text.size() &&
        platform::EqualNoCase(text.substr(i, kNul.size()), kNul)) {
      i += kNul.size();
      continue;
    }
    out += text[i++];
  }
  return out;
}

// A file name of a redirection as a path: "NUL" is the null device, a relative name is
// taken in the directory the program runs in.
std::string RedirectionPath(const std::string& name, const std::string& directory) {
  if (platform::EqualNoCase(name, "NUL")) return "/dev/null";
  if (!name.empty() && name.front() != '/' && !directory.empty()) {
    return directory + (directory.back() == '/' ? "" : "/") + name;
  }
  return name;
}

// Writes to the terminal the reader hands over, when there is one.
void TellTerminal(std::string_view text) {
  if (!isatty(STDOUT_FILENO)) return;
  while (!text.empty()) {
    const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DebugLine(const RunContext& ctx, const std::string& text) {
  if (ctx.debug && ctx.log != nullptr) ctx.log->Write(text);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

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

// What to exec: the full program path, its argument vector and environment overrides.
struct ExecPlan {
  std::string path;
  std::vector<std::string> argv;
  std::vector<std::string> env;
};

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
  if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) {
    const int err = errno;
    [[maybe_unused]] ssize_t w = write(error_fd, &err, sizeof err);
    _exit(127);
  }
  execve(plan.path.c_str(), argv, envp);
  const int err = errno;
  [[maybe_unused]] ssize_t w = write(error_fd, &err, sizeof err);
  _exit(127);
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

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

// Runs a plan on the reader's own terminal.
RunResult RunOnTerminal(const ExecPlan& plan, const ChildSetup& setup) {
  std::vector<std::string> argv_strings = plan.argv;
  std::vector<std::string> env_strings = ChildEnvironment(plan.env);
  std::vector<char*> argv = PointerArray(argv_strings);
  std::vector<char*> envp = PointerArray(env_strings);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {kDosErrorNotFound, 0};
  IgnoreInterrupts quiet;
  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return {kDosErrorNotFound, 0};
  }
  if (pid == 0) {
    close(report[0]);
    ExecChild(plan, argv.data(), envp.data(), setup, report[1]);
  }
  close(report[1]);
  const bool started = Started(report[0]);
  const int status = WaitFor(pid);
  if (!started) return {kDosErrorNotFound, 0};
  return {kDosErrorNone, ExitCodeOf(status)};
}

// The output of a child drawn into a window: a small teletype. Text is UTF-8 (turned
// into code page 437); carriage return, line feed, backspace, tab and bell work; escape
// sequences are read and, except for clearing and cursor placement, ignored.
class WindowTeletype {
 public:
  WindowTeletype(Kit& kit, Window& window) : kit_(kit), window_(window) {
    window_.SetCursor(WindowPos{1, 1});
  }

  void Feed(std::string_view bytes) {
    for (char c : bytes) FeedByte(static_cast<unsigned char>(c));
    window_.SetCursor(WindowPos{row_, std::min(col_, window_.Cols())});
  }

 private:
  void FeedByte(unsigned char b) {
    switch (escape_) {
      case Escape::kNone:
        break;
      case Escape::kStart:
        if (b == '[') {
          escape_ = Escape::kCsi;
          params_.clear();
        } else if (b == ']') {
          escape_ = Escape::kOsc;
        } else if (b == '(' || b == ')') {
          escape_ = Escape::kCharset;
        } else {
          escape_ = Escape::kNone;
        }
        return;
      case Escape::kCharset:
        escape_ = Escape::kNone;
        return;
      case Escape::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          escape_ = Escape::kNone;
          Csi(static_cast<char>(b));
        } else {
          params_ += static_cast<char>(b);
        }
        return;
      case Escape::kOsc:
        if (b == 0x07) escape_ = Escape::kNone;
        if (b == 0x1B) escape_ = Escape::kOscEnd;
        return;
      case Escape::kOscEnd:
        escape_ = Escape::kNone;
        return;
    }
    if (!pending_.empty() || b >= 0x80) {
      Utf8Byte(b);
      return;
    }
    switch (b) {
      case 0x1B:
        escape_ = Escape::kStart;
        return;
      case '\r':
        col_ = 1;
        return;
      case '\n':
        LineFeed();
        return;
      case '\b':
        if (col_ > 1) --col_;
        return;
      case '\t':
        col_ = std::min(((col_ - 1) / 8 + 1) * 8 + 1, window_.Cols() + 1);
        return;
      case 0x07:
        kit_.screen().Bell();
        return;
      default:
        if (b < 0x20 || b == 0x7F) return;
        Put(b);
    }
  }

  void Utf8Byte(unsigned char b) {
    if (pending_.empty()) {
      need_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    } else if ((b & 0xC0) != 0x80) {
      // A broken sequence: show what we have as one unknown character, then this byte.
      pending_.clear();
      Put('?');
      FeedByte(b);
      return;
    }
    pending_ += static_cast<char>(b);
    if (pending_.size() < need_) return;
    const std::string cp = platform::Utf8ToCp437(pending_);
    pending_.clear();
    for (char c : cp) Put(static_cast<unsigned char>(c));
  }

  void Put(unsigned char ch) {
    if (col_ > window_.Cols()) {
      col_ = 1;
      LineFeed();
    }
    window_.Write(WindowPos{row_, col_}, std::string(1, static_cast<char>(ch)));
    ++col_;
  }

  void LineFeed() {
    if (row_ < window_.Rows()) {
      ++row_;
    } else {
      window_.Scroll(1);
    }
  }

  void Csi(char final) {
    std::vector<int> numbers;
    std::size_t start = 0;
    const std::string_view p = std::string_view(params_);
    while (start <= p.size()) {
      std::size_t end = p.find(';', start);
      if (end == std::string_view::npos) end = p.size();
      numbers.push_back(Number(p.substr(start, end - start)).value_or(0));
      start = end + 1;
    }
    auto arg = [&numbers](std::size_t i, int fallback) {
      return i < numbers.size() && numbers[i] > 0 ? numbers[i] : fallback;
    };
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(arg(0, 1), 1, window_.Rows());
        col_ = std::clamp(arg(1, 1), 1, window_.Cols());
        break;
      case 'J':
        if (!numbers.empty() && numbers[0] == 2) {
          window_.Clear();
          row_ = col_ = 1;
        }
        break;
      case 'K':
        window_.Paint().Fill(WindowPos{row_, col_}, 1, window_.Cols() - col_ + 1, ' ',
                             window_.Colors().window);
        break;
      default:
        break;
    }
  }

  enum class Escape { kNone, kStart, kCharset, kCsi, kOsc, kOscEnd };

  Kit& kit_;
  Window& window_;
  int row_ = 1;
  int col_ = 1;
  Escape escape_ = Escape::kNone;
  std::string params_;
  std::string pending_;
  std::size_t need_ = 0;
};

// The bytes a terminal sends for a key.
std::string KeyBytes(platform::Key key) {
  using namespace platform;
  switch (key) {
    case kKeyEnter:
      return "\r";
    case kKeyBackspace:
      return "\x7f";
    case kKeyTab:
      return "\t";
    case kKeyEsc:
      return "\x1b";
    case kKeyUp:
      return "\x1b[A";
    case kKeyDown:
      return "\x1b[B";
    case kKeyRight:
      return "\x1b[C";
    case kKeyLeft:
      return "\x1b[D";
    case kKeyHome:
      return "\x1b[H";
    case kKeyEnd:
      return "\x1b[F";
    case kKeyDel:
      return "\x1b[3~";
    default:
      break;
  }
  if (IsMouseKey(key)) return {};
  if (IsCharKey(key)) return Cp437ToUtf8(std::string(1, static_cast<char>(KeyChar(key))));
  if (const char letter = AltKeyLetter(key); letter != 0) {
    return std::string("\x1b") + platform::ToLower(letter);
  }
  const std::uint8_t ch = KeyChar(key);
  if (ch != 0 && ch < 0x20) return std::string(1, static_cast<char>(ch));
  return {};
}

// Opens a pseudo-terminal pair sized to `rows` x `cols`. Returns the master descriptor
// and the slave's name, or -1.
int OpenPseudoTerminal(int rows, int cols, std::string& slave_name) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return -1;
  }
  const char* name = ptsname(master);
  if (name == nullptr) {
    close(master);
    return -1;
  }
  slave_name = name;
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master, TIOCSWINSZ, &size);
  return master;
}

// Runs a plan on a pseudo-terminal shown in `window`.
RunResult RunInWindow(Kit& kit, Window& window, const ExecPlan& plan, const ChildSetup& setup) {
  std::string slave_name;
  const int master = OpenPseudoTerminal(window.Rows(), window.Cols(), slave_name);
  if (master < 0) return {kDosErrorNotFound, 0};
  ExecPlan windowed = plan;
  windowed.env.push_back("TERM=dumb");
  windowed.env.push_back("COLUMNS=" + std::to_string(window.Cols()));
  windowed.env.push_back("LINES=" + std::to_string(window.Rows()));
  std::vector<std::string> argv_strings = windowed.argv;
  std::vector<std::string> env_strings = ChildEnvironment(windowed.env);
  std::vector<char*> argv = PointerArray(argv_strings);
  std::vector<char*> envp = PointerArray(env_strings);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(master);
    return {kDosErrorNotFound, 0};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(master);
    close(report[0]);
    close(report[1]);
    return {kDosErrorNotFound, 0};
  }
  if (pid == 0) {
    close(report[0]);
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) {
      const int err = errno;
      [[maybe_unused]] ssize_t w = write(report[1], &err, sizeof err);
      _exit(127);
    }
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) close(slave);
    ExecChild(windowed, argv.data(), envp.data(), setup, report[1]);
  }
  close(report[1]);
  const bool started = Started(report[0]);

  WindowTeletype tty(kit, window);
  bool exited = false;
  int status = 0;
  char buffer[4096];
  for (;;) {
    if (!exited) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      exited = done == pid || (done < 0 && errno != EINTR);
    }
    struct pollfd pfd {
      master, POLLIN, 0
    };
    // Once the child is gone only what is already waiting is read.
    const int ready = poll(&pfd, 1, exited ? 0 : 30);
    if (ready > 0 && (pfd.revents & POLLIN) != 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        tty.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        continue;
      }
    }
    if (exited) break;
    if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0) {
      // Everyone closed the terminal: the child is about to end.
      status = WaitFor(pid);
      exited = true;
      continue;
    }
    const platform::Key key = kit.PollKey();
    if (key != platform::kKeyNone) {
      const std::string bytes = KeyBytes(key);
      if (!bytes.empty()) {
        [[maybe_unused]] ssize_t w = write(master, bytes.data(), bytes.size());
      }
    }
  }
  close(master);
  kit.Refresh();
  if (!started) return {kDosErrorNotFound, 0};
  return {kDosErrorNone, ExitCodeOf(status)};
}

// The plan for a command: through the shell, or direct with its program looked up.
std::optional<ExecPlan> PlanFor(const RunContext& ctx, std::string_view command,
                                bool use_interpreter, const ChildSetup& setup) {
  ExecPlan plan;
  if (use_interpreter) {
    if (platform::TrimBlanksAndTabs(command).empty()) {
      plan.path = InteractiveShell();
      plan.argv = {plan.path};
      if (ctx.config != nullptr) {
        const std::string prompt = ctx.config->Get(kShellPrompt);
        if (!prompt.empty()) plan.env.push_back("PS1=" + ShellPromptToPs1(prompt));
      }
    } else {
      plan.path = std::string(kPlainShell);
      plan.argv = {plan.path, "-c", std::string(command)};
    }
    return plan;
  }
  std::optional<std::vector<std::string>> words = SplitCommandWords(command);
  if (!words || words->empty() || words->front().empty()) return std::nullopt;
  session::ProgramFileContext files = ctx.files;
  if (!setup.directory.empty()) files.current_dir = setup.directory;
  const session::ProgramLookup lookup = session::FindProgram(files, "!" + words->front());
  if (!lookup.found) return std::nullopt;
  plan.path = lookup.path.substr(1);
  plan.argv = *words;
  return plan;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Parsing

namespace {

// The program word as a view into `command` (empty when there is none).
std::string_view ProgramWordIn(std::string_view command) {
  std::optional<std::vector<std::string_view>> words = RawWords(command);
  if (!words || words->empty()) return {};
  const std::size_t index = ParseWindowForm(command, platform::kRows50) ? 5 : 0;
  return index < words->size() ? (*words)[index] : std::string_view();
}

}  // namespace

std::optional<WindowForm> ParseWindowForm(std::string_view command, int rows) {
  std::string_view rest = platform::TrimBlanksAndTabsLeft(command);
  std::array<int, 4> numbers{};
  for (int i = 0; i < 5; ++i) {
    rest = platform::TrimBlanksAndTabsLeft(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    if (i == 0) {
      if (!platform::EqualNoCase(word, "W")) return std::nullopt;
      continue;
    }
    std::optional<int> n = Number(word);
    // Without four numbers it is an ordinary command (the program "w", say).
    if (!n) return std::nullopt;
    numbers[static_cast<std::size_t>(i - 1)] = *n;
  }
  WindowForm form;
  form.x1 = numbers[0];
  form.y1 = numbers[1];
  form.x2 = numbers[2];
  form.y2 = numbers[3];
  form.command = std::string(
      platform::TrimBlanksAndTabs(WithoutNulRedirection(platform::TrimBlanksAndTabs(rest))));
  form.shell_only = platform::TrimBlanksAndTabs(rest).empty();
  // A frame needs at least one cell inside, and the window must be on the screen.
  form.valid = form.x1 >= 1 && form.y1 >= 1 && form.x2 >= form.x1 + 2 && form.y2 >= form.y1 + 2 &&
               form.x2 <= platform::kScreenCols && form.y2 <= rows;
  return form;
}

std::string ProgramWord(std::string_view command) {
  return std::string(ProgramWordIn(command));
}

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view command) {
  std::optional<std::vector<std::string_view>> raw = RawWords(command);
  if (!raw) return std::nullopt;
  std::vector<std::string> words;
  for (std::string_view w : *raw) words.push_back(Unquote(w));
  return words;
}

std::optional<Redirections> ParseRedirections(std::string_view command) {
  // Pieces between unquoted "<" and ">": the first is the command, each later one the
  // file of the operator before it.
  struct Piece {
    char op;
    std::size_t start;
    std::size_t end;
  };
  std::vector<Piece> pieces{{0, 0, command.size()}};
  const bool closed = ScanQuotes(command, [&](std::size_t i, bool plain) {
    if (plain && (command[i] == '<' || command[i] == '>')) {
      pieces.back().end = i;
      pieces.push_back({command[i], i + 1, command.size()});
    }
  });
  if (!closed) return std::nullopt;
  Redirections r;
  r.command = std::string(command.substr(pieces[0].start, pieces[0].end - pieces[0].start));
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string name = Unquote(platform::TrimBlanksAndTabs(
        command.substr(pieces[i].start, pieces[i].end - pieces[i].start)));
    (pieces[i].op == '<' ? r.input : r.output) = name;
  }
  return r;
}

std::string QuoteArgument(std::string_view word) {
  return QuoteWord(word);
}

std::string InteractiveShell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && *shell != '\0') return shell;
  return std::string(kPlainShell);
}

std::string ShellPromptToPs1(std::string_view prompt) {
  std::string out;
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    const char c = prompt[i];
    if (c != '$') {
      // Characters the shell would expand in PS1 are made literal.
      if (c == '\\' || c == '`') out += '\\';
      out += c;
      continue;
    }
    if (++i >= prompt.size()) break;
    switch (platform::ToLower(prompt[i])) {
      case 'p':
        out += "${PWD}";
        break;
      case 'g':
        out += '>';
        break;
      case 'l':
        out += '<';
        break;
      case 'b':
        out += '|';
        break;
      case 'q':
        out += '=';
        break;
      case '$':
        out += "\\$";
        break;
      case '_':
        out += '\n';
        break;
      case 'e':
        out += '\x1b';
        break;
      case 'h':
        out += '\b';
        break;
      default:
        break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Running

RunResult RunProgram(const RunContext& ctx, std::string_view command, bool use_interpreter,
                     Window* window, const ChildSetup& setup) {
  std::optional<ExecPlan> plan = PlanFor(ctx, command, use_interpreter, setup);
  if (!plan) return {kDosErrorNotFound, 0};
  if (window != nullptr) {
    assert(ctx.kit != nullptr);
    return RunInWindow(*ctx.kit, *window, *plan, setup);
  }
  return RunOnTerminal(*plan, setup);
}

RunResult RedirectAndRun(const RunContext& ctx, std::string_view command, Window* window,
                         const std::string& directory) {
  std::string_view text = platform::TrimBlanksAndTabsLeft(command);
  ChildSetup setup;
  setup.directory = directory;
  if (text.empty() || (text.front() != '!' && text.front() != '$')) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    return RunProgram(ctx, text, true, window, setup);
  }
  text.remove_prefix(1);
  std::optional<Redirections> r = ParseRedirections(text);
  if (!r) return {kDosErrorNotFound, 0};
  // The input is opened first, so a missing input never costs an existing output file.
  int in = -1;
  int out = -1;
  if (r->input) {
    in = open(RedirectionPath(*r->input, directory).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {kRedirectOpenFailed, 0};
  }
  if (r->output) {
    out = open(RedirectionPath(*r->output, directory).c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      if (in >= 0) close(in);
      return {kRedirectCreateFailed, 0};
    }
  }
  setup.stdin_fd = in;
  setup.stdout_fd = out;
  const RunResult result = RunProgram(ctx, r->command, false, window, setup);
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return result;
}

RunResult RunCommand(const RunContext& ctx, std::string_view command_in,
                     const RunOptions& options) {
  assert(ctx.kit != nullptr && ctx.config != nullptr);
  Kit& kit = *ctx.kit;
  const std::string directory = options.directory.empty() ? ctx.startup_path : options.directory;
  std::string command(platform::TrimBlanksAndTabs(command_in));

  // 1. The existence check.
  const std::string_view word_view = ProgramWordIn(command);
  const std::size_t word_at = static_cast<std::size_t>(word_view.data() - command.data());
  const std::string word(word_view);
  const bool has_marker = !word.empty() && IsMarker(word.front());
  const std::string name = Unquote(has_marker ? std::string_view(word).substr(1) : word);
  if (!command.empty() && !name.empty() && options.check_existence &&
      ctx.config->Get(kCheckProgramExistence)) {
    session::ProgramFileContext files = ctx.files;
    files.current_dir = directory;
    const std::string marker = has_marker ? std::string(1, word.front()) : std::string();
    const session::ProgramLookup lookup = session::FindProgram(files, marker + name);
    if (!lookup.found) {
      session::KitReportView view(kit);
      session::ShowProblem(view, ctx.reports, session::problem::kProgramNotFound, name);
      return {kDosErrorNotFound, kDosErrorNotFound};
    }
    command.replace(word_at, word.size(), marker + QuoteWord(lookup.path.substr(marker.size())));
  }

  std::optional<WindowForm> form = ParseWindowForm(command, kit.screen().Rows());
  if (form && !form->valid) return {kDosErrorBadWindow, 0};

  // 2. Mouse, screen and cursor.
  const bool mouse_was_visible = kit.mouse().visible;
  kit.HideMouse();
  const platform::SavedRegion saved = kit.screen().SaveAll();
  const platform::ScreenPos cursor = kit.screen().Cursor();
  const platform::CursorShape shape = kit.screen().Shape();

  DebugLine(ctx, "CMD 1: " + command);
  if (ctx.log != nullptr) ctx.log->Flush();

  RunResult result;
  if (form) {
    // 3 and 6, the window form.
    const ColourRecord* c = ctx.colours;
    const platform::WindowColors colours =
        c == nullptr ? platform::WindowColors{0x1F, 0x1F, 0x1E} : c->Get(kShellWindowColours);
    platform::ScopedWindow window(
        kit.windows(), platform::ScreenRect::FromCorners(form->x1, form->y1, form->x2, form->y2),
        platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, colours,
        form->shell_only ? kWindowShellTitle : std::string_view());
    kit.screen().SetCursorShape(platform::CursorShape::kUnderline);
    std::string program;
    std::string rest;
    std::string_view text = form->command;
    std::string prefix;
    if (!text.empty() && IsMarker(text.front())) {
      prefix = std::string(1, text.front());
      text.remove_prefix(1);
    }
    const std::size_t blank = text.find(' ');
    program = std::string(text.substr(0, blank));
    rest = blank == std::string_view::npos
               ? std::string()
               : std::string(platform::TrimBlanksAndTabs(text.substr(blank)));
    DebugLine(ctx, "CH: " + prefix + " LCMD: " + program + " CMD: " + rest);
    const std::string line = rest.empty() ? program : program + " " + rest;
    ChildSetup setup;
    setup.directory = directory;
    result = RunProgram(ctx, line, true, &window.get(), setup);
    // 8. A failed run (or -AP) keeps its output up until a key.
    if (result.dos_error != 0 || result.exit_code != 0 || ctx.archiver_pause) kit.WaitKey();
  } else {
    // 3 and 6, the whole screen.
    if (ctx.config->Get(kClearScreenForDosCall)) {
      kit.screen().Clear(platform::kAttrNormal);
      kit.Refresh();
    }
    kit.Suspend();
    if (ctx.config->Get(kClearScreenForDosCall)) TellTerminal("\x1b[H\x1b[2J");
    if (command.empty() || command == "#") {
      TellTerminal(std::string(kShellBanner) + "\n");
      ChildSetup setup;
      setup.directory = directory;
      result = RunProgram(ctx, "", true, nullptr, setup);
    } else {
      result = RedirectAndRun(ctx, command, nullptr, directory);
    }
    kit.Resume();
  }

  // 9. Everything back.
  kit.screen().Restore(saved);
  kit.screen().SetCursor(cursor);
  kit.screen().SetCursorShape(shape);
  kit.SetSoftCursor(static_cast<std::uint16_t>(ctx.config->Get(kMouseScreenMask)),
                    static_cast<std::uint16_t>(ctx.config->Get(kMouseCursorMask)));
  if (mouse_was_visible) kit.ShowMouse();
  kit.Refresh();
  if (ctx.after_run) ctx.after_run();
  return result;
}

}  // namespace poread::config
