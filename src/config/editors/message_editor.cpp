/*
 * Lets the user edit a message or any other file, either in a built-in window editor or in the
 * external program named in the configuration. EditMessageText and EditFile choose between the
 * two; the built-in route turns the configuration into a request and passes it to SmallEditor,
 * which loads the file, opens the window and loops over the commands the memo editor returns until
 * one of them ends editing. Memo editor and window meet through two callbacks, one for the status
 * line and one for error messages. What was on screen before is saved first and put back last, so
 * the order of those steps matters. Results are 0 for success and -1 otherwise, but success means
 * a completed save in the built-in editor and merely a successful run for an external one.
 */
#include "config/editors/message_editor.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <optional>

#include "platform/kit/keys.h"
#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"

namespace poread::config {
namespace {

using platform::Attr;
using platform::Kit;
using platform::MemoCommand;
using platform::MemoEditor;
using platform::ScreenPos;
using platform::ScreenRect;
using platform::Window;
using platform::WindowPos;

constexpr int kSmallEditorTabSize = 8;
constexpr int kNoticeSeconds = 10;
// A framed window needs its two frame rows, the message and status rows and a text row.
constexpr int kMinWindowRows = 5;
// A window set narrower than this is not widened to it but takes the full screen width.
constexpr int kMinWindowCols = 20;
// Header rows of a message above the editor: labels from column 1, values from column 10.
constexpr int kHeaderRows = 3;
// One row more than the header uses, so the row below it is put back as well.
constexpr int kSavedTopRows = 4;
constexpr int kConferenceColumn = 50;

// Gives an empty string for the two outcomes that are not failures; SmallEditor asks only after
// ruling those out.
std::string LoadFailureText(platform::MemoLoadStatus status, const std::string& name) {
  using S = platform::MemoLoadStatus;
  switch (status) {
    case S::kInvalidPath:
      return name + " is an invalid pathname";
    case S::kReadError:
      return "Error reading " + name;
    case S::kTooLarge:
      return name + " is too large to edit";
    case S::kCloseError:
      return "Error closing " + name;
    case S::kLoaded:
    case S::kNewFile:
      break;
  }
  return {};
}

// An empty result means there is nothing to report, and SmallEditor relies on that when it tests
// the remembered text on leaving.
std::string SaveFailureText(const platform::MemoSaveResult& result) {
  const std::string name = result.file.string();
  switch (result.status) {
    case platform::MemoSaveStatus::kCreateError:
      return "Error creating " + name;
    case platform::MemoSaveStatus::kWriteError:
      return "Error writing to " + name;
    case platform::MemoSaveStatus::kCloseError:
      return "Error closing " + name;
    case platform::MemoSaveStatus::kSaved:
      break;
  }
  return {};
}

// `text` cut or padded to the inner width of `window`.
std::string RowText(std::string_view text, const platform::Window& window) {
  // A negative column count would turn into a huge size in the cast, hence the floor of zero.
  return platform::Fit(text, static_cast<std::size_t>(std::max(window.Cols(), 0)));
}

// Both words take three characters, so the rest of the status line stays put when a setting is
// switched.
const char* OnOff(bool on) {
  return on ? "On " : "Off";
}

// The small editor's window and the rows inside it.
class EditorScreen {
 public:
  EditorScreen(const EditorEnvironment& env, const SmallEditorRequest& request)
      : kit_(*env.kit),
        colours_(*env.colours),
        window_(kit_.windows(), request.window, Flags(request), colours_.Get(kEditorWindowColours),
                request.title) {
    const int rows = window_->Rows();
    // The message and status rows are given up when the window has fewer than three inner rows,
    // because no row would remain for text. The smallest framed window of 5 rows has 3 inside: one
    // for messages, one for status, one for text.
    status_lines_ = request.status_lines && rows >= 3;
    text_top_ = status_lines_ ? 3 : 1;
    if (request.frame) DrawKeyHint(env.texts.key_hint);
  }

  Window& window() { return window_.get(); }

  platform::Painter TextArea() {
    // The returned painter has its own coordinates starting at the first text row, so the memo
    // editor cannot draw over the message and status rows above it.
    platform::Painter inside = window_->Paint();
    return inside.Sub(WindowPos{text_top_, 1}, WindowPos{inside.Rows(), inside.Cols()});
  }

  void DrawStatus(const MemoEditor& editor) {
    if (!status_lines_) return;
    window_->Write(WindowPos{2, 1}, RowText(EditorStatusLine(editor), window_.get()),
                   colours_.Get(kEditorStatusColour));
  }

  // A message on the message row, until a key: keys typed ahead are dropped first.
  void ShowMessage(const std::string& text) {
    std::string line = text + ". Press any key...";
    // Keeps the line within the screen width less two columns; RowText then fits it to the actual
    // window.
    if (line.size() > platform::kScreenCols - 2) line.resize(platform::kScreenCols - 2);
    window_->Write(WindowPos{1, 1}, RowText(line, window_.get()),
                   colours_.Get(kEditorMessageColour));
    while (kit_.PollKey() != platform::kKeyNone) {
    }
    kit_.WaitKey();
    window_->ClearRow(1);
  }

  // A line on the message row while something happens (no key wait).
  void Say(const std::string& text) {
    window_->Write(WindowPos{1, 1}, RowText(text, window_.get()),
                   colours_.Get(kEditorMessageColour));
    // No key wait follows, so the line is brought to the screen here, before the caller starts the
    // work it announces.
    kit_.Refresh();
  }
  void ClearMessageRow() { window_->ClearRow(1); }

  void Close() { window_.Erase(); }

 private:
  static std::uint8_t Flags(const SmallEditorRequest& r) {
    std::uint8_t flags = 0;
    if (r.frame) flags |= platform::kWinFrame;
    if (r.clear) flags |= platform::kWinClear;
    if (r.save_beneath) flags |= platform::kWinSaveBeneath;
    return flags;
  }

  void DrawKeyHint(const std::string& hint) {
    const ScreenRect outer = window_->Outer();
    // The two corners of the frame are left out. With a window from column 1 to 80 there is room
    // for 78, and a hint of 20 characters starts at 1 + 1 + (78 - 20) / 2 = column 31.
    const int room = outer.Width() - 2;
    if (hint.empty() || room <= 0) return;
    const std::string shown = hint.substr(0, static_cast<std::size_t>(room));
    const int col = outer.left + 1 + (room - static_cast<int>(shown.size())) / 2;
    kit_.screen().Write(ScreenPos{outer.bottom, col}, shown,
                        colours_.Get(kEditorWindowColours.title));
  }

  // The kit and colour references must stay declared ahead of window_: members are initialised in
  // this order, and the window's initialiser uses both.
  Kit& kit_;
  const ColourRecord& colours_;
  platform::ScopedWindow window_;
  bool status_lines_ = false;
  int text_top_ = 1;
};

// The message's header on screen rows 1 to 3.
void DrawMessageHeader(Kit& kit, const ColourRecord& colours, const MessageTextRequest& r) {
  const Attr attr = colours.Get(kEditorHeaderColour);
  platform::Screen& screen = kit.screen();
  // Blanks all header rows first, so nothing of the earlier screen shows beside shorter values.
  screen.Fill(ScreenRect{1, 1, kHeaderRows, platform::kScreenCols}, ' ', attr);
  screen.Write(ScreenPos{1, 1}, "FROM:    " + r.sender, attr);
  screen.Write(ScreenPos{2, 1}, "TO:      " + r.recipient, attr);
  screen.Write(ScreenPos{3, 1}, "SUBJECT: " + r.subject, attr);
  std::string conference = "CONF: " + std::to_string(r.conference_number);
  if (!r.conference_name.empty()) conference += " " + r.conference_name;
  // Written after the sender on the same row, so a sender longer than 40 characters, which starts
  // in column 10, is covered from column 50 on.
  screen.Write(ScreenPos{1, kConferenceColumn}, conference, attr);
}

}  // namespace

EditorTexts EditorTexts::From(const session::LanguageTable& language) {
  namespace text = session::text;
  return EditorTexts{language.Fetch(text::kEditorAbandonQuestion),
                     language.Fetch(text::kEditorKeyHint),
                     language.Fetch(text::kMessageEditorTitle)};
}

EditorCommandRunner CommandRunnerFor(RunContext ctx) {
  // The context is moved into the returned function, which then owns it; the caller does not have
  // to keep its own.
  return [ctx = std::move(ctx)](const std::string& command) { return RunCommand(ctx, command); };
}

// ---------------------------------------------------------------------------------------
// Pieces

ScreenRect SmallEditorWindow(const ConfigRecord& config, int screen_rows) {
  const int bottom_setting = screen_rows > platform::kRows25
                                 ? config.Get(kBottomRowDuringVga4350Mode)
                                 : config.Get(kSmallEditorBottomRowPosition);
  // The window's bottom stays at least two rows above the last screen row, which is row 23 on a
  // 25-row screen. The floor keeps the clamps below valid on a very small screen.
  const int max_bottom = std::max(kMinWindowRows, screen_rows - 2);
  int bottom = std::clamp(bottom_setting, 1, max_bottom);
  int top = std::clamp(static_cast<int>(config.Get(kSmallEditorTopRowPosition)), 1, max_bottom);
  // A window that is too low, or has its top below its bottom, grows downwards as far as allowed
  // and then upwards. On 25 rows with top and bottom both 22, the bottom becomes 23 and the top
  // 19, exactly five rows. The top cannot fall below 1, since the bottom is at least 5 by then.
  if (bottom - top + 1 < kMinWindowRows) {
    bottom = std::max(bottom, std::min(top + kMinWindowRows - 1, max_bottom));
    top = std::min(top, bottom - kMinWindowRows + 1);
  }
  int left =
      std::clamp(static_cast<int>(config.Get(kLeftColumnPosition)), 1, platform::kScreenCols);
  int right =
      std::clamp(static_cast<int>(config.Get(kRightColumnPosition)), 1, platform::kScreenCols);
  // This also catches a left column set to the right of the right one, where the width comes out
  // zero or negative.
  if (right - left + 1 < kMinWindowCols) {
    left = 1;
    right = platform::kScreenCols;
  }
  return ScreenRect{top, left, bottom, right};
}

std::size_t MessageBufferSize(const ConfigRecord& config) {
  // A negative line count becomes zero. The buffer size is then zero too, and SmallEditor refuses
  // to open with that.
  const int lines = std::max<int>(config.Get(kMaximumLines), 0);
  return static_cast<std::size_t>(config.Get(kViewMessageWidth)) * static_cast<std::size_t>(lines);
}

std::size_t AutomaticBufferSize(std::uint64_t free_memory) {
  // The comparisons are strict: exactly 64 KB free gives 32000, and exactly 32 KB gives 0, a size
  // SmallEditor turns down.
  if (free_memory > 64 * 1024) return 64000;
  if (free_memory > 32 * 1024) return 32000;
  return 0;
}

std::string EditorStatusLine(const MemoEditor& editor) {
  const platform::MemoPos cursor = editor.Cursor();
  // Cursor lines count from 0, so 1 is added: the fifth of ten lines shows 50%, and the last line
  // always 100%. The division relies on the editor reporting at least one line, even for empty
  // text.
  const long percent = (cursor.line + 1L) * 100L / editor.LineCount();
  // Every part has a fixed width, with four spaces standing in for SAVE, so the fields do not
  // shift as the numbers grow.
  return platform::RightAlign(cursor.line + 1L, 5) +
         "  Column: " + platform::RightAlign(cursor.col + 1L, 3) + "  " +
         platform::RightAlign(percent, 3) + "%  Insert: " + OnOff(editor.Insert()) +
         "  Indent: " + OnOff(editor.Indent()) + "  Word wrap: " + OnOff(editor.WordWrap()) + "  " +
         (editor.Modified() ? "SAVE" : "    ");
}

std::string EditorErrorText(int code) {
  switch (code) {
    case platform::kMemoBufferFull:
      return "Edit buffer is full";
    case platform::kMemoLineBroken:
      return "Line too long, carriage return inserted";
    case platform::kMemoLineLimitReached:
      return "Limit on number of lines has been reached";
    case platform::kMemoLineLimitExceeded:
      return "Limit on number of lines has been exceeded";
    default:
      return "Unknown error";
  }
}

std::string CommandWithFile(std::string_view command, std::string_view file) {
  // The name is quoted once and the same quoted form goes in at every marker, so the setting
  // itself should not put quotes around %1.
  const std::string quoted = QuoteArgument(file);
  std::string result;
  bool replaced = false;
  std::size_t pos = 0;
  for (;;) {
    // The search runs over the original command, not the result, so a file name that itself
    // contains %1 is not expanded again. "ed %1 -b" gets the name in the middle, while plain "ed"
    // gets it appended after a space.
    const std::size_t marker = command.find("%1", pos);
    if (marker == std::string_view::npos) break;
    result.append(command.substr(pos, marker - pos));
    result += quoted;
    replaced = true;
    pos = marker + 2;
  }
  result.append(command.substr(pos));
  if (!replaced) result += " " + quoted;
  return result;
}

bool IsPoedtEditor(std::string_view setting) {
  // Matches in any case and anywhere in the setting, so a directory called poedt in the program's
  // path counts too.
  return platform::Upper(setting).find("POEDT") != std::string::npos;
}

std::string ExternalMessageEditorCommand(std::string_view setting, std::string_view file,
                                         int columns, int rows) {
  std::string command = CommandWithFile(setting, file);
  if (IsPoedtEditor(setting)) {
    // On a screen of 80 columns and 25 rows this appends " 1 4 80 24" after the file name.
    command += " 1 4 " + std::to_string(columns) + " " + std::to_string(rows - 1);
  }
  return command;
}

// ---------------------------------------------------------------------------------------
// The editors

SmallEditorRequest ConfiguredSmallEditor(const EditorEnvironment& env, std::string file,
                                         std::string title) {
  const ConfigRecord& config = *env.config;
  // Fields not set here keep the request's own defaults.
  SmallEditorRequest r;
  r.file = std::move(file);
  r.buffer_size = MessageBufferSize(config);
  // Uses the current number of screen rows, so the request should be built just before the editor
  // opens, not kept across a change of screen mode.
  r.window = SmallEditorWindow(config, env.kit->screen().Rows());
  r.wrap_column = config.Get(kSmallEditorWordWrapWidth);
  r.status_lines = config.Get(kDisplayEditorStatusLines);
  r.title = std::move(title);
  return r;
}

// Returns 0 once any save has succeeded, even if later changes are abandoned, and -1 when nothing
// was saved, which includes a refused start and a plain quit.
int SmallEditor(const EditorEnvironment& env, const SmallEditorRequest& request) {
  assert(env.kit != nullptr && env.config != nullptr && env.colours != nullptr);
  Kit& kit = *env.kit;
  const std::uint64_t free_memory = env.free_memory ? env.free_memory() : platform::FreeMemory();
  if (request.buffer_size == 0 || free_memory < request.buffer_size) {
    platform::LowMemoryNotice(kit, "Internal Editor", free_memory);
    return -1;
  }

  platform::MemoOptions options;
  options.buffer_size = request.buffer_size;
  options.max_lines = platform::kMemoMaxLines;
  options.wrap_column = request.wrap_column;
  options.tab_size = kSmallEditorTabSize;
  options.read_only = request.read_only;
  MemoEditor memo(options);

  // A name typed in another case than the file on disk still finds the file.
  std::filesystem::path file = request.file;
  if (const std::optional<std::filesystem::path> found = platform::ResolveNoCase(file)) {
    // Saving uses this same path, so the existing file is updated instead of a second one
    // appearing under the typed spelling.
    file = *found;
  }
  const platform::MemoLoadStatus loaded = memo.Load(file);
  // A file that does not exist yet is no error: editing starts empty and saving creates it.
  if (loaded != platform::MemoLoadStatus::kLoaded && loaded != platform::MemoLoadStatus::kNewFile) {
    platform::TimedNotice(kit, LoadFailureText(loaded, request.file), kNoticeSeconds);
    return -1;
  }
  memo.Bind(platform::kKeyF10, platform::kKeyNone, MemoCommand::kSaveAndExit);
  memo.Bind(platform::kKeyF3, platform::kKeyNone, MemoCommand::kQuit);

  // Taken before the window opens, because the editor moves and may reshape the cursor.
  const platform::CursorShape shape = kit.screen().Shape();
  const ScreenPos cursor = kit.screen().Cursor();
  EditorScreen screen(env, request);
  // Both callbacks hold a reference to the screen object, so the editor must not be run once that
  // object is gone.
  memo.SetStatusProc([&screen](const MemoEditor& m) { screen.DrawStatus(m); });
  memo.SetErrorProc([&screen](int code) { screen.ShowMessage(EditorErrorText(code)); });
  const platform::MemoColours memo_colours{env.colours->Get(kEditorWindowColours.text),
                                           env.colours->Get(kEditorBlockColour)};
  const platform::WindowColors dialog = env.colours->Get(kDialogColours);

  bool saved_once = false;
  // Text of the most recent failed save, shown as a notice after the window has closed. For a
  // plain save that is its only showing; a save-and-exit also shows it at once.
  std::string remembered;
  for (bool editing = true; editing;) {
    // Run comes back with each command that needs a decision here; unless editing is cleared, the
    // loop returns to the same text with its changes intact.
    const MemoCommand command = memo.Run(kit, screen.TextArea(), memo_colours);
    switch (command) {
      case MemoCommand::kSave:
      case MemoCommand::kSaveAndExit: {
        if (request.read_only) {
          // Nothing can have changed: leaving is all a save-and-exit does.
          if (command == MemoCommand::kSaveAndExit) editing = false;
          break;
        }
        screen.Say("Saving file...");
        const platform::MemoSaveResult result = memo.Save(file);
        screen.ClearMessageRow();
        if (result.status == platform::MemoSaveStatus::kSaved) {
          saved_once = true;
          if (command == MemoCommand::kSaveAndExit) editing = false;
        } else {
          remembered = SaveFailureText(result);
          // Leaving now would lose the text: the editor stays open and says why.
          if (command == MemoCommand::kSaveAndExit) screen.ShowMessage(remembered);
        }
        break;
      }
      case MemoCommand::kQuit:
        // The question is put only when there are changes to lose; any answer but yes goes back to
        // editing.
        if (memo.Modified() && !request.read_only &&
            !platform::AskYesNo(kit, env.texts.abandon_question, false, dialog)) {
          break;
        }
        editing = false;
        break;
      case MemoCommand::kHelp:
        if (env.show_help) {
          env.show_help(kSmallEditorHelpTopic);
        } else {
          kit.screen().Bell();
        }
        break;
      default:
        break;
    }
  }
  // The window goes first, so that erasing it cannot disturb the cursor restored after it, and the
  // notice then appears over the original screen.
  screen.Close();
  kit.screen().SetCursorShape(shape);
  kit.screen().SetCursor(cursor);
  if (!remembered.empty()) platform::TimedNotice(kit, remembered, kNoticeSeconds);
  return saved_once ? 0 : -1;
}

// The two routes differ in what 0 means: the built-in editor must have saved, whereas an external
// one only has to end successfully, whether or not it changed the file.
int EditMessageText(const EditorEnvironment& env, const MessageTextRequest& request) {
  assert(env.kit != nullptr && env.config != nullptr && env.colours != nullptr &&
         env.reports != nullptr);
  Kit& kit = *env.kit;
  platform::Screen& screen = kit.screen();
  const std::string setting = env.config->Get(kExternalEditorProgramFilename);
  // A setting made up of spaces counts as no editor at all.
  const bool no_external = setting.find_first_not_of(' ') == std::string::npos;

  if (request.use_small_editor || no_external) {
    // The problem is reported only when the built-in editor steps in for a missing external one,
    // not when the caller asked for it.
    if (!request.use_small_editor) {
      session::ShowProblem(*env.reports, env.report_settings, session::problem::kNoExternalEditor);
    }
    // Saved before the header is drawn, as SmallEditor looks after its own window only and knows
    // nothing of these rows.
    const platform::SavedRegion top =
        screen.Save(ScreenRect{1, 1, kSavedTopRows, platform::kScreenCols});
    // An empty sender means the caller has no header to show.
    if (!request.sender.empty()) DrawMessageHeader(kit, *env.colours, request);
    const int result = SmallEditor(
        env,
        ConfiguredSmallEditor(env, request.file,
                              request.title.empty() ? env.texts.message_title : request.title));
    screen.Restore(top);
    return result;
  }

  assert(env.run_command);
  // An external program may draw anywhere, so the whole screen is kept, not just the top rows.
  const platform::SavedRegion saved = screen.SaveAll();
  if (IsPoedtEditor(setting) && !request.sender.empty()) {
    DrawMessageHeader(kit, *env.colours, request);
  }
  const std::string command =
      ExternalMessageEditorCommand(setting, request.file, screen.Cols(), screen.Rows());
  const RunResult run = env.run_command(command);
  int result = 0;
  if (!run.Ok()) {
    // Reported with the full command, file name and arguments included, while the saved screen is
    // still waiting to be put back.
    session::ShowProblem(*env.reports, env.report_settings, session::problem::kExternalEditorFailed,
                         command);
    result = -1;
  }
  screen.Restore(saved);
  return result;
}

// Unlike EditMessageText, this neither saves the screen nor reports a failed command; the caller
// has only the result to go by. Without an external editor the file name doubles as the window
// title.
int EditFile(const EditorEnvironment& env, const std::string& file) {
  assert(env.config != nullptr);
  const std::string setting = env.config->Get(kExternalEditorProgramFilename);
  if (setting.find_first_not_of(' ') != std::string::npos) {
    assert(env.run_command);
    return env.run_command(CommandWithFile(setting, file)).Ok() ? 0 : -1;
  }
  return SmallEditor(env, ConfiguredSmallEditor(env, file, file));
}

}  // namespace poread::config
