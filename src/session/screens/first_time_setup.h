#pragma once
// The guided first-time setup, run when no configuration file was found (or an old one
// was upgraded): a few plain questions that fill the settings a new user needs most.
//
// The questions go through a SetupIo, so the flow runs in a window of the kit in the
// program and against scripted answers in tests.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// Where the setup talks to the user.
class SetupIo {
 public:
  virtual ~SetupIo() = default;
  /// Shows a line of text. "^" switches the highlight on and off ("[^1^]").
  virtual void Line(std::string_view text) = 0;
  /// Shows `prompt` and reads an answer of at most `max_length` characters.
  virtual std::string Ask(std::string_view prompt, std::size_t max_length) = 0;
  /// Waits for any key.
  virtual void WaitKey() = 0;
};

/// The external editors offered by the first question, in answer order 1 to 4: the
/// setting value and the name shown.
struct EditorChoice {
  std::string_view setting;
  std::string_view shown;
};
inline constexpr EditorChoice kSetupEditors[4] = {
    {"$nano", "nano"},
    {"$vi", "vi"},
    {"$emacs -nw", "GNU Emacs in the terminal"},
    {"$mcedit", "Midnight Commander's editor"},
};

/// Runs the setup: the choice between the quick setup and the defaults, then the
/// questions. Changes the configuration record and the run-time inbound and outbound
/// directories; the caller saves the configuration afterwards.
void RunFirstTimeSetup(Session& session, SetupIo& io);

/// A SetupIo drawing in a full-screen window "[ Caldin Pondra First Time Setup ]" of the
/// kit. The window stays open while the object lives.
class KitSetupIo final : public SetupIo {
 public:
  explicit KitSetupIo(platform::Kit& kit);
  ~KitSetupIo() override;
  KitSetupIo(const KitSetupIo&) = delete;
  KitSetupIo& operator=(const KitSetupIo&) = delete;

  void Line(std::string_view text) override;
  std::string Ask(std::string_view prompt, std::size_t max_length) override;
  void WaitKey() override;

 private:
  void NewLine();
  int Write(std::string_view text);

  platform::Kit& kit_;
  platform::Window* window_ = nullptr;
  int row_ = 1;
};

}  // namespace poread::session
