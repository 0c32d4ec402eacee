#pragma once
// The message editors: the external editor named by "External Editor Program Filename  :"
// or the built-in small editor, which is the kit's memo editor in the reader's window,
// with its keys, status line and messages.
//
// Entry points:
//   EditFile        - any file: the external editor, else the small editor.
//   EditMessageText - the text of a message being written, with the message's header on
//                     screen rows 1 to 3 above the editor.
//   SmallEditor     - the small editor itself, with every window and option given.
//
// The small editor's window comes from the configuration (SmallEditorWindow); rows and
// columns are 1-based screen positions of the outer corners. When status lines are on,
// the window's first inside row shows editor messages, the second the status line, and
// the text starts on the third; without them the text fills the window and messages
// show over its first row while they wait for a key.
//
// Keys: the memo editor's (platform/memo_editor.h), with F10 and Ctrl-K X saving and
// leaving, Ctrl-K S saving, F3, Ctrl-K Q and Esc leaving (a changed text asks the abandon
// question first), F1 help topic 270.
//
// External commands go through EditorEnvironment::run_command (normally RunCommand of
// config/command_runner.h, see CommandRunnerFor). The name of the file edited goes in as
// one word (QuoteArgument), so no file name can change what the command does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "config/runner/command_runner.h"
#include "platform/kit/memo_editor.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "session/services/problem_report.h"

namespace poread::platform {
class Kit;
}

namespace poread::config {

/// The small editor's help topic.
inline constexpr int kSmallEditorHelpTopic = 270;

/// The language texts the editors show.
struct EditorTexts {
  std::string abandon_question;  ///< text 24: leaving a changed text without saving (default No)
  std::string key_hint;          ///< text 25: centred on the bottom frame line
  std::string message_title;     ///< text 257: the message editor's title when none is given

  static EditorTexts From(const session::LanguageTable& language);
};

/// Runs an external command and gives its result.
using EditorCommandRunner = std::function<RunResult(const std::string& command)>;

/// A runner that calls RunCommand with `ctx` (taken by value).
EditorCommandRunner CommandRunnerFor(RunContext ctx);

/// What the editors need from the session. The pointers must stay valid while an editor
/// runs.
struct EditorEnvironment {
  platform::Kit* kit = nullptr;
  const ConfigRecord* config = nullptr;
  const ColourRecord* colours = nullptr;
  EditorTexts texts;
  session::ReportView* reports = nullptr;  ///< problems 23 and 26
  session::ReportSettings report_settings;
  EditorCommandRunner run_command;  ///< external editors
  /// Shows a help topic (F1); when empty F1 beeps.
  std::function<void(int topic)> show_help;
  /// The free memory in bytes; when empty platform::FreeMemory is asked.
  std::function<std::uint64_t()> free_memory;
};

/// Everything SmallEditor is told.
struct SmallEditorRequest {
  std::string file;
  std::size_t buffer_size = 0;  ///< the largest text in bytes
  platform::ScreenRect window;  ///< outer corners, 1-based screen rows and columns
  int wrap_column = 77;
  bool status_lines = true;
  bool frame = true;
  bool clear = true;
  bool save_beneath = true;
  bool read_only = false;
  std::string title;
};

/// The small editor as the configuration sets it up: `file` in the message-sized buffer,
/// the configured window, wrap column and status lines, framed, cleared and saving what is
/// beneath, titled `title`. Callers with their own title (the door keyword file, the quote
/// buffer, pick lists) start from this.
SmallEditorRequest ConfiguredSmallEditor(const EditorEnvironment& env, std::string file,
                                         std::string title);

/// Edits `request.file` in the small editor. Returns 0 when the text was saved at least
/// once, -1 otherwise (also when the file could not be loaded, or memory is short: then
/// a notice says why). A save that fails is reported after the editor closes; a failed
/// save-and-exit keeps the editor open so the text is not lost.
int SmallEditor(const EditorEnvironment& env, const SmallEditorRequest& request);

/// The message being written, for EditMessageText.
struct MessageTextRequest {
  std::string file;
  std::string sender;  ///< empty: no header rows are drawn
  std::string recipient;
  std::string subject;
  int conference_number = 0;
  std::string conference_name;
  bool use_small_editor = false;
  std::string title;  ///< empty: the language file's message editor title
};

/// Edits a message text: in the small editor when asked for or when no external editor
/// is set (then problem 26 is shown first), else in the external editor (problem 23 when
/// it fails). Returns 0 when saved, -1 when not saved or failed.
int EditMessageText(const EditorEnvironment& env, const MessageTextRequest& request);

/// Edits any file: the external editor with the file put in for "%1" (or appended after
/// a blank), else the small editor titled with the file name. Returns 0 when the small
/// editor saved the text or the external editor ran without error, else -1.
int EditFile(const EditorEnvironment& env, const std::string& file);

// ---------------------------------------------------------------------------------------
// The pieces, for callers and tests.

/// The small editor's window from the configuration: left "Left Column Position :", top
/// "Small Editor Top Row Position     :", right "Right Column Position:", bottom "Small
/// Editor Bottom Row Position  :" or, on screens of more than 25 rows, "Bottom Row during
/// VGA 43/50 mode  :", at most `screen_rows` - 2. Settings that leave no room for a
/// framed window with its two status rows and a text row are widened to fit.
platform::ScreenRect SmallEditorWindow(const ConfigRecord& config, int screen_rows);

/// The message-sized buffer: "View Message Width        :" x "Maximum Lines        :".
std::size_t MessageBufferSize(const ConfigRecord& config);

/// A buffer size chosen by the free memory: 64000 when more than 64 KB is free, 32000
/// when more than 32 KB is, else 0 (not enough).
std::size_t AutomaticBufferSize(std::uint64_t free_memory);

/// The status line: "xxxxx  Column: xxx  100%  Insert: Off  Indent: Off  Word wrap: Off
/// SAVE" with the line (5 places), the column (3), the cursor line as a percentage of
/// the lines (3), the three switches ("On " or "Off") and "SAVE" while the text has
/// unsaved changes (four blanks otherwise).
std::string EditorStatusLine(const platform::MemoEditor& editor);

/// The text of a memo editor error code: 1 "Edit buffer is full", 2 "Line too long,
/// carriage return inserted", 3 "Limit on number of lines has been reached", 4 "Limit on
/// number of lines has been exceeded", any other "Unknown error".
std::string EditorErrorText(int code);

/// `command` with every "%1" replaced by `file`, or `file` appended after a blank when
/// there is none. The file name is put in as one word (QuoteArgument).
std::string CommandWithFile(std::string_view command, std::string_view file);

/// The external message editor's command: the setting with the file (as CommandWithFile);
/// when the setting contains "POEDT" in any case, " 1 4 " + `columns` + " " + (`rows` - 1)
/// is appended, the window that editor is to use.
std::string ExternalMessageEditorCommand(std::string_view setting, std::string_view file,
                                         int columns, int rows);

/// True when `setting` contains "POEDT" in any case.
bool IsPoedtEditor(std::string_view setting);

}  // namespace poread::config
