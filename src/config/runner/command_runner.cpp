/*
 * Runs outside programs for the reader, either on the whole terminal or inside a window on its
 * screen. RunCommand is the full path: it looks the program up, recognises the window form, saves
 * the screen, runs the command and puts everything back. Whole-screen commands go through
 * RedirectAndRun, where a leading '!' or '$' means a direct run with redirections opened here, and
 * other text goes to the shell. Both forms meet in RunProgram, which has PlanFor build the plan.
 * The kit must be suspended before a program gets the terminal and resumed before the saved screen
 * is restored.
 */
#include "config/runner/command_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "config/runner/pseudo_terminal.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/problem_window.h"

namespace poread::config {
namespace {

using platform::Kit;
using platform::Window;

constexpr std::string_view kWindowShellTitle = "Type EXIT to Return";
constexpr std::string_view kShellBanner = "Type EXIT to RETURN to Caldin Pondra";
constexpr std::string_view kPlainShell = "/bin/sh";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsMarker(char c) {
  return c == '!' || c == '$' || c == '#';
}

// The whole word must be a number that fits an int: "12" and "-3" pass, while "12x", "+3" and an
// empty word give nullopt.
std::optional<int> Number(std::string_view word) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Removes every " >NUL" (any case) from `text`.
std::string WithoutNulRedirection(std::string_view text) {
  // The leading blank is part of the match, so "dir >nul" becomes "dir" but "dir>nul" stays as it
  // is.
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
  // The reader opens these files itself, before the child changes directory, so a relative name
  // has to be joined here: "out.txt" with "/tmp" gives "/tmp/out.txt". With no directory given,
  // the name stays relative to the reader's own.
  if (!name.empty() && name.front() != '/' && !directory.empty()) {
    return directory + (directory.back() == '/' ? "" : "/") + name;
  }
  return name;
}

// Writes to the terminal the reader hands over, when there is one.
void TellTerminal(std::string_view text) {
  // Without this test the banner and the escape sequences would end up in a file or pipe when
  // standard output is redirected.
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

// The plan for a command: through the shell, or direct with its program looked up.
std::optional<ExecPlan> PlanFor(const RunContext& ctx, std::string_view command,
                                bool use_interpreter, const ChildSetup& setup) {
  ExecPlan plan;
  if (use_interpreter) {
    // An empty command means an interactive shell, the user's own if SHELL names one; a command
    // with text runs under /bin/sh whatever SHELL says.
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
  // The lookup has to start from the directory the child will run in, or a program found relative
  // to the reader's directory could not be executed after the change of directory.
  if (!setup.directory.empty()) files.current_dir = setup.directory;
  const session::ProgramLookup lookup = session::FindProgram(files, "!" + words->front());
  if (!lookup.found) return std::nullopt;
  // The "!" put before the word for the lookup comes back at the front of the path and is cut off
  // here. The argument vector keeps the word as typed, so the program sees that as its own name.
  plan.path = lookup.path.substr(1);
  plan.argv = *words;
  return plan;
}

// The program word as a view into `command` (empty when there is none).
std::string_view ProgramWordIn(std::string_view command) {
  std::optional<std::vector<std::string_view>> words = RawCommandWords(command);
  if (!words || words->empty()) return {};
  // In the window form the program follows "W" and four numbers, which makes it word 5. The row
  // count passed here affects only the form's valid flag, which is not looked at, so the largest
  // screen does no harm.
  const std::size_t index = ParseWindowForm(command, platform::kRows50) ? 5 : 0;
  return index < words->size() ? (*words)[index] : std::string_view();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Parsing

std::optional<WindowForm> ParseWindowForm(std::string_view command, int rows) {
  // Two kinds of refusal must be kept apart: nullopt means the text is not a window form and runs
  // as an ordinary command, while a form with valid unset has unusable corners and is refused by
  // RunCommand. "W 10 5 70 20 dir >NUL" gives the corners 10,5 and 70,20 and the command "dir".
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
  // Dropping the NUL redirection lets the program's output reach the window. The outer trim takes
  // off blanks that the removal leaves at the ends.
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

std::string InteractiveShell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && *shell != '\0') return shell;
  return std::string(kPlainShell);
}

// Translates DOS prompt codes, in either case, into a PS1 value. The upgrade's setting
// "$p$g$_[Pondra Shell]>" becomes "${PWD}>", a line break and "[Pondra Shell]>". ${PWD} is passed
// on unexpanded, so the shell can fill in the directory each time it shows the prompt.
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
    // A lone '$' at the end has no code letter and is dropped; an unknown code is dropped together
    // with its '$'.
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
  // Text for the shell is passed on with its redirections, which the shell handles itself; only a
  // leading '#' is removed.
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
  // A descriptor still at -1 leaves the child the reader's own input or output.
  setup.stdin_fd = in;
  setup.stdout_fd = out;
  const RunResult result = RunProgram(ctx, r->command, false, window, setup);
  // The child worked on its own copies; the reader's must be closed here or each redirected run
  // would leave one open.
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return result;
}

RunResult RunCommand(const RunContext& ctx, std::string_view command_in,
                     const RunOptions& options) {
  assert(ctx.kit != nullptr && ctx.config != nullptr);
  Kit& kit = *ctx.kit;
  // An empty directory option means the start-up path, not the current directory.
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
    // Only the program word is exchanged for the path found, so window numbers, marker and
    // arguments around it survive. The form is parsed after this and therefore sees the full path.
    command.replace(word_at, word.size(),
                    marker + QuoteArgument(lookup.path.substr(marker.size())));
  }

  std::optional<WindowForm> form = ParseWindowForm(command, kit.screen().Rows());
  // Returns before the mouse or screen is touched, so there is nothing to put back.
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
    // The window lives until the end of this branch: it is still up during the key wait and gone
    // before the saved screen is restored.
    platform::ScopedWindow window(
        kit.windows(), platform::ScreenRect::FromCorners(form->x1, form->y1, form->x2, form->y2),
        platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, colours,
        form->shell_only ? kWindowShellTitle : std::string_view());
    kit.screen().SetCursorShape(platform::CursorShape::kUnderline);
    std::string program;
    std::string rest;
    std::string_view text = form->command;
    std::string prefix;
    // The marker is kept for the debug line only. A window command always goes through the shell,
    // so '!' does not choose a direct run here.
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
    // The terminal itself is cleared only after Suspend: the first sequence moves the cursor home,
    // the second erases the screen.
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
  // Called last, when the reader's screen is back; the early returns above do not reach it.
  if (ctx.after_run) ctx.after_run();
  return result;
}

}  // namespace poread::config
