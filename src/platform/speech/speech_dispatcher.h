#pragma once
// The screen-reader output: texts sent to speech-dispatcher.
//
// Where libspeechd is installed (loaded at start-up; Debian's libspeechd-dev gives its
// header) the client keeps one connection to the server; where it is absent, every text
// is handed to the `spd-say` command (run directly,
// never through a shell, the text as one argument). Texts arrive in code page 437 and are
// sent as UTF-8, queued in order at text priority.
//
// Detection at start-up stands in for asking a resident screen reader whether it is
// there: speech-dispatcher counts as present when its server answers on its socket (the
// address in SPEECHD_ADDRESS, else the default socket under XDG_RUNTIME_DIR); nothing is
// started by the check.

#include <memory>
#include <string>
#include <string_view>

namespace poread::platform {

class SpeechDispatcher {
 public:
  virtual ~SpeechDispatcher() = default;
  /// Sends one text; false (with `error` set) when the server could not take it.
  virtual bool Say(std::string_view text, std::string* error) = 0;
  /// "libspeechd" or "spd-say": how texts reach the server.
  virtual std::string_view Client() const = 0;
};

/// True when a speech-dispatcher server answers on its socket.
bool SpeechDispatcherRunning();

/// The socket path the server listens on ("" for an address that is not a local socket).
std::string SpeechDispatcherSocket();

/// A client for the running server: libspeechd when the library is installed (it is
/// looked for at the first call), else `spd-say` when that command is on the PATH.
/// nullptr with `error` set when neither can reach the server. `library_allowed` false
/// takes `spd-say` even where the library is installed.
std::unique_ptr<SpeechDispatcher> ConnectSpeechDispatcher(std::string* error,
                                                          bool library_allowed = true);

}  // namespace poread::platform
