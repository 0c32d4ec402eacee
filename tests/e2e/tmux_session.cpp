/*
 * Runs tmux through the shell for each action and reads its output back through a pipe. The
 * constructor starts a server on a socket name of its own, and later calls reach the same pane
 * through that name and the session e2e. Waiting means polling until a time limit, and the
 * destructor ends the server.
 */
#include "e2e/tmux_session.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "config/runner/shell_words.h"

namespace poread::test {
namespace {

// A failed popen gives empty text and the exit status is dropped, so callers see a failing tmux
// command only as missing output.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  ::pclose(pipe);
  return out;
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& dir, int cols, int rows) {
  std::random_device rd;
  socket_ = "poread-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
  // remain-on-exit keeps the pane (and its last screen) after the program ends.
  Tmux("-f /dev/null new-session -d -s e2e -x " + std::to_string(cols) + " -y " +
       std::to_string(rows) + " -c " + config::SingleQuoted(dir) + " " +
       config::SingleQuoted(command));
  Tmux("set-option -t e2e remain-on-exit on");
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
}

bool TmuxSession::Available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string TmuxSession::Tmux(const std::string& args) const {
  return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    Tmux("send-keys -t e2e " + config::SingleQuoted(k));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
}

// With -l tmux takes the text as characters, so the word Enter would be typed and not pressed.
void TmuxSession::Type(std::string_view text) {
  Tmux("send-keys -t e2e -l " + config::SingleQuoted(text));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

std::vector<std::string> TmuxSession::Screen() const {
  std::vector<std::string> rows;
  std::istringstream in(Tmux("capture-pane -p -t e2e"));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::string TmuxSession::ScreenText() const {
  return Tmux("capture-pane -p -t e2e");
}

// Captured rows are separated by line breaks, so a text that wraps onto a second row is not found.
// A limit of zero gives false without a look.
bool TmuxSession::WaitFor(std::string_view text, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (ScreenText().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool TmuxSession::WaitForExit(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // The pane outlives its program only through remain-on-exit, which lets this value be read as
    // 1 afterwards.
    if (PaneFormat("#{pane_dead}") == "1") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string TmuxSession::PaneFormat(std::string_view format) const {
  // The quotes matter here, since an unquoted # would start a shell comment.
  std::string out = Tmux("display-message -p -t e2e " + config::SingleQuoted(format));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace poread::test
