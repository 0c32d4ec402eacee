#pragma once
// Speech: where the spoken texts of the speech-friendly interface go.
//
// Two outputs, one in use at a time:
//  - the terminal output (the initial one): the text is written at the cursor of the
//    terminal, where a console screen reader reads it, and the screen is drawn again over
//    it at the next refresh;
//  - speech-dispatcher (speech_dispatcher.h), chosen at start-up when its server answers.
// A dispatcher that stops taking texts is reported once, through the failure report, and
// from then on speech goes nowhere (the program carries on silently).
//
// The log: when on, every text handed to Speak is also written as one line to its file,
// which is created anew at the first text of the run; a failed write ends logging for the
// run, silently. The log does not depend on the output: it is written with no output too.
//
// Speech is owned by the session and lives for the run; it is single-threaded.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/speech/speech_dispatcher.h"

namespace poread::platform {

/// The speech log's file name, in the directory of the program file.
inline constexpr std::string_view kSpeechLogName = "sfi.log";

enum class SpeechOutputKind : std::uint8_t {
  kTerminal,    ///< text written at the cursor
  kDispatcher,  ///< speech-dispatcher
  kNone,        ///< the dispatcher failed: nothing is sent
};

class Speech {
 public:
  Speech() = default;
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  /// What writes a text at the terminal's cursor (the kit's terminal output).
  void SetTerminalWriter(std::function<void(std::string_view)> writer);
  /// Takes `dispatcher` as the output.
  void UseDispatcher(std::unique_ptr<SpeechDispatcher> dispatcher);
  /// The terminal output (the dispatcher, if any, is kept for a later UseDispatcher).
  void UseTerminal();
  SpeechOutputKind Output() const { return output_; }
  /// How texts reach speech-dispatcher ("" without a dispatcher).
  std::string_view DispatcherClient() const;

  /// Receives the sentence saying why the dispatcher failed; called at most once.
  void SetFailureReport(std::function<void(std::string_view)> report) {
    report_ = std::move(report);
  }

  /// Logs every text to `path` from now on (the file is created at the first text).
  void StartLog(std::string path);
  bool Logging() const { return log_on_; }

  /// Sends one text to the output in use and the log.
  void Speak(std::string_view text);

 private:
  void Log(std::string_view text);

  std::function<void(std::string_view)> terminal_;
  std::unique_ptr<SpeechDispatcher> dispatcher_;
  SpeechOutputKind output_ = SpeechOutputKind::kTerminal;
  std::function<void(std::string_view)> report_;
  bool reported_ = false;
  std::string log_path_;
  bool log_on_ = false;
  std::FILE* log_ = nullptr;
};

}  // namespace poread::platform
