#pragma once
// Scripted windows: dot-command lines in message text that draw windows over the reader,
// write the following lines into them, pause, play tones and name a form.
//
// The caller offers every line it is about to show to Offer. A line is consumed (true:
// the caller does not show it) when it is a known dot command, a "[ANSIART]" line, or any
// line while a script window is open, which is then written into the top window at its
// next row (the window scrolls when the row is past its bottom). Other lines are
// declined and the caller shows them as usual.
//
// Commands (compared in capitals, recognised by their first letters in this order; the
// argument text starts right after the command word):
//   .WIN text          the text in a message window until a key
//   .TITLE text        the title of the next window (" text ", or none when empty)
//   .MAK x1 y1 x2 y2 [wfg wbg ffg fbg tfg tbg]
//                      a framed window with corners (x1, y1), (x2, y2) on a 80x25 area;
//                      a corner out of range is corrected and the title names it; at
//                      most kMaxScriptWindows, the next one is declined (shown as text);
//                      fewer than four numbers do nothing
//   .REM               erases the top window (declined when none is open)
//   .COLOR fg bg       the attribute of the text lines (bg x 16 + fg)
//   .CLEAR             blanks the top window; its text starts on row 1 again
//   .PAUSE [ms]        waits for a key, at most ms milliseconds when given
//   .SOUND hz ms [n]   a tone held ms milliseconds, n times (1 when two numbers), left on
//   .NOSOUND           the tone off
//   .SIREN .ALARM .BEEP   sound sequences and the bell
//   .POWIN ON          keep the script windows while the reader pages ("ON" as typed)
//   .MOVE dx dy        moves the top window
//   .ANSI ON           ANSI display on (any other spelling switches it off)
//   .PFORM name        asks for the form the message carries, `name` as the question
// Numbers are decimal or colour names (BLUE 1 ... WHITE 15, BLINK 16; anything else 0),
// separated by blanks or commas; each command fills the number slots from the first on
// and slots it does not give keep their earlier values.
//
// Tones and the bell sound only when "Pondra Music Player On" is Yes; the sequences and
// the bell also need "Standard Bell On". Waits and tones are bounded (kMaxScriptPauseMs,
// kMaxToneMs, kMaxToneRepeats) so that a message cannot hold the reader.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/record/config_record.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"

namespace poread::config {

inline constexpr int kMaxScriptWindows = 10;
inline constexpr int kScriptNumberSlots = 10;
/// The area scripts place their windows on.
inline constexpr int kScriptCols = 80;
inline constexpr int kScriptRows = 25;
/// Limits against absurd arguments.
inline constexpr int kMaxScriptPauseMs = 60000;
inline constexpr int kMaxToneMs = 10000;
inline constexpr int kMaxToneRepeats = 100;
inline constexpr std::size_t kMaxFormNameLength = 80;
/// The title of a window before any ".TITLE".
inline constexpr std::string_view kDefaultScriptTitle = " Pondra Windows ";

/// Values the interpreter shares with the reader; each pointer may be null.
struct ScriptShared {
  bool* keep_windows = nullptr;  ///< ".POWIN ON"
  bool* ansi = nullptr;          ///< ".ANSI", "[ANSIART]"
  bool* form_pending = nullptr;  ///< ".PFORM"
  std::string* form_name = nullptr;
};

/// What lives for the whole run: the title of the next window and the number slots.
struct ScriptRunState {
  std::string title = std::string(kDefaultScriptTitle);
  std::array<std::int32_t, kScriptNumberSlots> numbers{};
  int count = 0;  ///< numbers read by the last command
};

/// The interpreter for one message display. It refers to the kit, the settings, the run
/// state and the shared values, which must outlive it. Windows still open are erased by
/// CloseAll and by the destructor.
class ScriptDisplay {
 public:
  ScriptDisplay(platform::Kit& kit, const ConfigRecord& config, ScriptRunState& run,
                ScriptShared shared);
  ~ScriptDisplay();
  ScriptDisplay(const ScriptDisplay&) = delete;
  ScriptDisplay& operator=(const ScriptDisplay&) = delete;

  /// Waits `ms` milliseconds (tones are held this way). Empty: no waiting.
  void SetDelay(std::function<void(int ms)> delay) { delay_ = std::move(delay); }
  /// The colours of ".WIN" message windows.
  void SetMessageColours(const platform::WindowColors& colours) { message_colours_ = colours; }

  /// Handles one line; true when it was consumed.
  bool Offer(std::string_view line);
  /// Erases every script window and starts over as for a new message (".POWIN" off).
  void CloseAll();

  bool Active() const { return depth_ > 0; }
  int Depth() const { return depth_; }
  std::uint8_t TextAttr() const { return attr_; }

 private:
  struct Entry {
    platform::Window* window = nullptr;
    int next_row = 1;
  };

  bool Command(std::string_view line, std::string_view upper);
  void ReadNumbers(std::string_view text);
  std::int32_t Slot(int n) const { return run_.numbers[static_cast<std::size_t>(n - 1)]; }
  void Make();
  void Remove();
  void Move();
  void WriteLine(std::string_view line);
  void ShowMessage(std::string_view text);
  void Wait(int ms);
  void Tone(int hertz, int ms);
  bool MusicOn() const;
  bool BellsOn() const;
  platform::Window* Top() const;

  platform::Kit& kit_;
  const ConfigRecord& config_;
  ScriptRunState& run_;
  ScriptShared shared_;
  std::function<void(int ms)> delay_;
  platform::WindowColors message_colours_{0x1F, 0x1F, 0x1E};
  std::array<Entry, kMaxScriptWindows> windows_{};
  int depth_ = 0;
  std::uint8_t attr_ = 0;
  bool attr_set_ = false;
};

/// One piece of a number argument, in capitals: a decimal number (an optional "+"), else
/// the value of a colour name, else 0.
std::int32_t ScriptNumberOrColour(std::string_view piece);

/// Reads a number argument the way the commands do: trimmed, in capitals, split at blanks
/// and commas, each piece a decimal number or a colour name. Fills `run.numbers` from the
/// first slot and sets `run.count`.
void ReadScriptNumbers(std::string_view text, ScriptRunState& run);

}  // namespace poread::config
