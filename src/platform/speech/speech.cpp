/*
 * Routes each spoken text to the log and then to the output in use. Output kind and dispatcher
 * pointer must agree: kDispatcher is set only while a dispatcher is held, since Speak uses it
 * without a test.
 */
#include "platform/speech/speech.h"

namespace poread::platform {

Speech::~Speech() {
  if (log_ != nullptr) std::fclose(log_);
}

void Speech::SetTerminalWriter(std::function<void(std::string_view)> writer) {
  terminal_ = std::move(writer);
}

void Speech::UseDispatcher(std::unique_ptr<SpeechDispatcher> dispatcher) {
  // A null argument keeps an earlier dispatcher and selects it again; with none held, the output
  // stays as it was.
  if (dispatcher) dispatcher_ = std::move(dispatcher);
  if (dispatcher_) output_ = SpeechOutputKind::kDispatcher;
}

void Speech::UseTerminal() {
  output_ = SpeechOutputKind::kTerminal;
}

std::string_view Speech::DispatcherClient() const {
  return dispatcher_ ? dispatcher_->Client() : std::string_view();
}

void Speech::StartLog(std::string path) {
  if (log_on_ || log_ != nullptr) return;
  log_path_ = std::move(path);
  log_on_ = true;
}

void Speech::Log(std::string_view text) {
  if (!log_on_) return;
  if (log_ == nullptr) {
    log_ = std::fopen(log_path_.c_str(), "wb");
    if (log_ == nullptr) {
      log_on_ = false;
      return;
    }
  }
  // Flushing after each line passes it to the system at once and brings write errors to light
  // here.
  const bool ok = std::fwrite(text.data(), 1, text.size(), log_) == text.size() &&
                  std::fputc('\n', log_) != EOF && std::fflush(log_) == 0;
  if (!ok) {
    // Logging ends quietly for the rest of the run.
    std::fclose(log_);
    log_ = nullptr;
    log_on_ = false;
  }
}

void Speech::Speak(std::string_view text) {
  Log(text);
  switch (output_) {
    case SpeechOutputKind::kTerminal:
      if (terminal_) terminal_(text);
      break;
    case SpeechOutputKind::kDispatcher: {
      std::string error;
      if (dispatcher_->Say(text, &error)) break;
      // Dropping the dispatcher and changing the output belong together, before the report runs,
      // so a Speak from inside the report finds no output.
      dispatcher_.reset();
      output_ = SpeechOutputKind::kNone;
      if (!reported_ && report_) {
        reported_ = true;
        report_(error);
      }
      break;
    }
    case SpeechOutputKind::kNone:
      break;
  }
}

}  // namespace poread::platform
