#pragma once
// The program's key reader: the global hot keys, seen by every screen before it gets a
// key (Kit::SetKeyHook), and the idle work that goes with them (screen-saver countdown
// and ticker tape, for the desktop's idle procedure to call).
//
// Hot keys (all consumed unless said otherwise):
//   Alt-J  "ALT J Dos Command     :", or an interactive shell without the existence check;
//   Alt-E  "ALT E Editor Command  :" with the "?" rule below, else the configured editor;
//   Alt-C  "ALT C Comm Command    :", or an interactive shell;
//   Alt-V  "ALT V Viewer Command  :" with the "?" rule, else the text viewer;
//   Alt-B  "ALT B Boss Command    :", or the boss screen until a key: BOSS.BSV from the
//          start-up directory, or, without one, a blank screen with a shell prompt;
//   Alt-P  pick-list files from "@PICKLIST.LIS", each edited with "ALT P PickList
//          Editor :" or the internal editor, until the user leaves the list;
//   Alt-H  the race game;
//   Alt-Left / Alt-Right  the ticker-tape delay one tick shorter / longer.
// The "?" rule: when the setting is empty or its second word is "?", a box (titles from
// language texts 66 and 67, prompt 68) asks for a file name; an empty answer ends it. The
// name, quoted, replaces that "?" and the command runs; with an empty setting the file
// (relative to the start-up directory) goes to the editor or viewer service. Alt-E and
// Alt-V do not start again while their own run is in progress (the key is passed on).
// Every key restarts the screen-saver countdown. While the saver runs, or while a program
// started here runs, keys are passed on untouched.
//
// The editors, the text viewer and the pick-list chooser live in layers above this one
// and are handed in as services; a hot key whose service is missing sounds the bell.

#include <functional>
#include <string>
#include <string_view>

#include "config/hot_keys/screen_saver.h"
#include "config/hot_keys/ticker_tape.h"
#include "config/record/config_record.h"
#include "config/runner/command_runner.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"

namespace poread::config {

/// The prompt of the boss screen without BOSS.BSV: the user's name (USER), ":", the
/// start-up directory (the home directory shown as "~") and "$ ".
std::string BossPrompt(std::string_view startup_path);

/// The hot-key commands, copied from the configuration at start-up.
struct HotKeyTable {
  std::string alt_j, alt_e, alt_c, alt_b, alt_v, alt_p;
  std::string pick_list_file = "@PICKLIST.LIS";

  static HotKeyTable From(const ConfigRecord& config);
};

/// What the key reader needs from outside.
struct KeyReaderServices {
  /// Builds the context of a run at the moment of the key.
  std::function<RunContext()> run_context;
  /// A language text by number.
  std::function<std::string(int number)> text;
  /// Colours of the file-name box.
  platform::WindowColors dialog_colours{0x70, 0x7F, 0x70};
  /// Edits a file with the configured editor (empty "ALT E Editor Command  :").
  std::function<void(const std::string& file)> edit_file;
  /// Shows a file in the text viewer (empty "ALT V Viewer Command  :").
  std::function<void(const std::string& file)> view_file;
  /// `PickOrLiteral` on `spec` with `title` and the missing-list notice; "" when the user
  /// left the list or the list is missing.
  std::function<std::string(const std::string& spec, const std::string& title)> pick_or_literal;
  /// Edits a pick-list file in the internal editor (empty "ALT P PickList Editor :").
  std::function<void(const std::string& file)> edit_list;
};

class KeyReader {
 public:
  KeyReader() = default;
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  void SetTable(HotKeyTable table) { table_ = std::move(table); }
  const HotKeyTable& Table() const { return table_; }
  KeyReaderServices& Services() { return services_; }
  ScreenSaver& Saver() { return saver_; }
  const ScreenSaver& Saver() const { return saver_; }
  TickerTape& Ticker() { return ticker_; }

  /// The key hook: acts on a hot key and returns kKeyNone, or returns `key` unchanged.
  platform::Key HandleKey(platform::Kit& kit, platform::Key key);
  /// The idle part: screen-saver countdown, ticker step (and the ticker field kept on top
  /// of whatever the desktop drew on the last row).
  void Idle(platform::Kit& kit);

  /// The hot-key actions, for menus that offer the same.
  RunResult Run(platform::Kit& kit, const std::string& command, bool check_existence = true);
  void BossKey(platform::Kit& kit);
  void EditOrView(platform::Kit& kit, bool edit);
  void PickListEditor(platform::Kit& kit);

 private:
  std::string Text(int number) const;
  std::string StartupPath() const;

  HotKeyTable table_;
  KeyReaderServices services_;
  ScreenSaver saver_;
  TickerTape ticker_;
  bool running_program_ = false;
  bool in_edit_ = false;
  bool in_view_ = false;
};

/// What the key reader is set up from; the session's wiring builds it
/// (session/wiring/session_contexts.h, KeyReaderSetupOf).
struct KeyReaderSetup {
  HotKeyTable table;
  ScreenSaverSettings saver;
  int ticker_delay = TickerTape::kDefaultDelay;
  /// The context of a run at the moment of the key; the screen-saver restart after the
  /// run is added by the key reader.
  std::function<RunContext()> run_context;
  /// A language text by number.
  std::function<std::string(int number)> text;
  /// Colours of the file-name box.
  platform::WindowColors dialog_colours{0x70, 0x7F, 0x70};
};

/// Sets the key reader up and installs it as the kit's key hook: the hot-key table, the
/// screen-saver settings (its countdown restarted), the ticker delay, the run context, the
/// language texts and the dialog colours. The editor, viewer and pick-list services are
/// left as they are. The idle part is for the caller to chain into its idle procedure
/// (KeyReader::Idle). `reader` and `kit` must outlive the hook.
void InstallKeyReader(KeyReader& reader, KeyReaderSetup setup, platform::Kit& kit);

}  // namespace poread::config
