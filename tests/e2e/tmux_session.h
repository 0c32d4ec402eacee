#pragma once
// Drives the real program in a detached tmux session of a fixed size: keys in, the
// visible pane out. Each session has its own tmux server socket, so tests never touch
// a user's tmux.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace poread::test {

class TmuxSession {
 public:
  /// Starts `command` (run by sh in `dir`) in a pane of `cols` x `rows`.
  TmuxSession(const std::string& command, const std::string& dir, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// True when tmux is installed.
  static bool Available();

  /// Sends tmux key names ("Enter", "Escape", "M-t", "F10") or literal text with `Type`.
  void Keys(const std::vector<std::string>& keys);
  void Type(std::string_view text);

  /// The visible pane, one string per row.
  std::vector<std::string> Screen() const;
  std::string ScreenText() const;
  /// Waits until `text` appears on the pane (true) or the time runs out (false).
  bool WaitFor(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  /// Waits until the program in the pane has ended; true when it did in time.
  bool WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  /// A tmux format value of the pane ("#{alternate_on}", "#{mouse_any_flag}", ...).
  std::string PaneFormat(std::string_view format) const;

 private:
  std::string Tmux(const std::string& args) const;

  std::string socket_;
};

}  // namespace poread::test
