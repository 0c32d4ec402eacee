#pragma once
// The memo editor: a small DOS-style text editor working in a rectangle of the screen.
//
// The text is a list of lines of code page 437 bytes, held in memory. Its size is what
// saving writes: the bytes of every line plus two (CR LF) for each break between lines,
// so a text that ends with a line break has an empty last line. The size is limited by
// the buffer size of MemoOptions; the number of lines by the line limit; a line never
// holds more than kMemoMaxLineLength bytes.
//
// Positions (MemoPos) are 0-based: `line` indexes Lines(), `col` is a byte index in that
// line, from 0 to the line's length. The status line and the user speak of 1-based line
// and column numbers (MemoPos::line + 1, MemoPos::col + 1).
//
// Keys go through a binding table: a key, or a prefix key followed by a second key
// (Ctrl-K B), names a MemoCommand. Editing commands act inside the editor; the commands
// kSave, kSaveAndExit, kQuit and kHelp end Run and go back to the caller, which decides
// what they mean (the editor stays intact, so Run can simply be called again to go on).
//
// Default keys:
//   arrows, Ctrl-Left/Ctrl-Right (word), Home/End (line), PgUp/PgDn (page),
//   Ctrl-Home/Ctrl-End and Ctrl-PgUp/Ctrl-PgDn (start/end of the text);
//   Enter splits the line (in overwrite mode it moves to the start of the next line),
//   Backspace/Del delete and join lines, Ins or Ctrl-V switches insert mode, Tab moves to
//   the next tab stop, Ctrl-Y deletes the line, Ctrl-B reflows the paragraph;
//   Ctrl-O I switches indent, Ctrl-O W switches word wrap;
//   Ctrl-K B / Ctrl-K K mark the block's begin / end, Ctrl-K C copies the block to the
//   cursor, Ctrl-K V moves it there, Ctrl-K Y deletes it, Ctrl-K H hides or shows it;
//   Ctrl-K S save, Ctrl-K X save and exit, Ctrl-K Q and Esc quit, F1 help.
//   The second key of a prefix may be typed as a letter in either case or as Ctrl-letter.
//
// Errors go to the error callback with a code: kMemoBufferFull, kMemoLineBroken,
// kMemoLineLimitReached, kMemoLineLimitExceeded. A refused edit changes nothing.
//
// Word wrap: while typing with word wrap on, a line that grows past the wrap column is
// broken at its last blank (the blank is dropped; a word longer than the wrap column is
// cut at it) and the rest goes to a new line below, indented like the broken line when
// indent is on. Ctrl-B joins the paragraph from the cursor line down to the next empty
// line and wraps it again at the wrap column.
//
// Files: Load reads a file (CR LF, LF or CR line ends; trailing Ctrl-Z bytes dropped).
// Save writes the text with CR LF line ends to a temporary file beside the target and
// renames it into place; the previous file is first kept as the same name with the
// extension ".BAK" (nothing is changed when that copy cannot be made).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/screen.h"

namespace poread::platform {

class Kit;

/// Error codes handed to the error callback.
inline constexpr int kMemoBufferFull = 1;         ///< the text would outgrow the buffer
inline constexpr int kMemoLineBroken = 2;         ///< a line too long was broken in two
inline constexpr int kMemoLineLimitReached = 3;   ///< a new line was refused at the limit
inline constexpr int kMemoLineLimitExceeded = 4;  ///< the loaded text has more lines than the limit

/// The longest line the editor holds, in bytes.
inline constexpr int kMemoMaxLineLength = 255;
/// The most lines any memo may have.
inline constexpr int kMemoMaxLines = 32767;

struct MemoOptions {
  std::size_t buffer_size = 64000;  ///< the largest text size in bytes
  int max_lines = kMemoMaxLines;    ///< 1 to kMemoMaxLines
  int wrap_column = 77;             ///< 1-based: the last column a wrapped line may fill
  int tab_size = 8;                 ///< tab stops at columns 1, 1 + n, 1 + 2n, ...
  bool insert = true;
  bool indent = true;
  bool word_wrap = true;
  bool read_only = false;  ///< the text cannot be changed (moving and marking still work)
};

/// A place in the text, 0-based (see the header comment).
struct MemoPos {
  int line = 0;
  int col = 0;
  friend auto operator<=>(const MemoPos&, const MemoPos&) = default;
};

/// Everything a key can ask for.
enum class MemoCommand : std::uint8_t {
  kNone,
  // Moving.
  kLeft,
  kRight,
  kUp,
  kDown,
  kWordLeft,
  kWordRight,
  kLineStart,
  kLineEnd,
  kPageUp,
  kPageDown,
  kTextStart,
  kTextEnd,
  // Editing.
  kNewLine,
  kBackspace,
  kDeleteChar,
  kDeleteLine,
  kTab,
  kReflow,
  // Switches.
  kToggleInsert,
  kToggleIndent,
  kToggleWordWrap,
  // Blocks.
  kBlockBegin,
  kBlockEnd,
  kBlockCopy,
  kBlockMove,
  kBlockDelete,
  kBlockHide,
  // Handed back to the caller.
  kSave,
  kSaveAndExit,
  kQuit,
  kHelp,
};

/// True for the commands that end Run.
constexpr bool IsMemoExitCommand(MemoCommand command) {
  return command == MemoCommand::kSave || command == MemoCommand::kSaveAndExit ||
         command == MemoCommand::kQuit || command == MemoCommand::kHelp;
}

/// One entry of the key table: `first`, or `first` then `second` (kKeyNone for a single
/// key). The second key is stored as the upper-case letter or character it stands for.
struct MemoBinding {
  Key first = kKeyNone;
  Key second = kKeyNone;
  MemoCommand command = MemoCommand::kNone;
};

/// The default key table (see the header comment).
std::vector<MemoBinding> DefaultMemoBindings();

enum class MemoLoadStatus : std::uint8_t {
  kLoaded,       ///< the file was read
  kNewFile,      ///< no such file (its directory exists): the text is empty
  kInvalidPath,  ///< the name cannot be a file (a directory, a missing directory, ...)
  kReadError,    ///< opening or reading failed
  kTooLarge,     ///< the text does not fit the buffer
  kCloseError,   ///< closing the file failed
};

enum class MemoSaveStatus : std::uint8_t { kSaved, kCreateError, kWriteError, kCloseError };

struct MemoSaveResult {
  MemoSaveStatus status = MemoSaveStatus::kSaved;
  std::filesystem::path file;  ///< the file a failure is about (the target or its ".BAK")
};

/// The name the previous copy of `file` is kept under: its extension replaced by ".BAK"
/// ("EMAIL.TXT" gives "EMAIL.BAK", "notes" gives "notes.BAK").
std::filesystem::path MemoBackupName(const std::filesystem::path& file);

struct MemoColours {
  Attr text = 0x1F;
  Attr block = 0x3F;  ///< the marked block
};

class MemoEditor {
 public:
  /// Called after every key (and when Run starts) with the editor, for a status line.
  using StatusProc = std::function<void(const MemoEditor&)>;
  /// Called with an error code; the editor redraws itself afterwards.
  using ErrorProc = std::function<void(int code)>;

  /// An empty text (one empty line) with the default key table.
  explicit MemoEditor(const MemoOptions& options);

  // The text.

  /// Replaces the text with `bytes` (CR LF, LF or CR line ends): cursor at the start, no
  /// block, not modified. Lines longer than kMemoMaxLineLength are broken, and a text with
  /// more lines than the limit is kept whole; the next Run reports either (codes 2, 4).
  void SetText(std::string_view bytes);
  /// The text as saving writes it: the lines joined with CR LF.
  std::string Text() const;
  const std::vector<std::string>& Lines() const { return lines_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  /// The text size in bytes (see the header comment).
  std::size_t Size() const { return size_; }
  /// True when the text changed since it was set, loaded or saved.
  bool Modified() const { return modified_; }

  /// Reads `file` into the editor. A missing file (kNewFile) gives an empty text; any
  /// failure leaves the text as it was.
  MemoLoadStatus Load(const std::filesystem::path& file);
  /// Writes the text to `file` (see the header comment); clears Modified on success.
  MemoSaveResult Save(const std::filesystem::path& file);

  // Cursor, block and switches.

  MemoPos Cursor() const { return cursor_; }
  /// Moves the cursor; the position is clamped to the text.
  void SetCursor(MemoPos pos);
  /// True when a block is marked (begin before end) and not hidden.
  bool BlockShown() const;
  MemoPos BlockBegin() const { return block_begin_; }
  MemoPos BlockEnd() const { return block_end_; }
  /// The text of the marked block (lines joined with "\n"); empty when none is shown.
  std::string BlockText() const;

  const MemoOptions& Options() const { return options_; }
  bool Insert() const { return options_.insert; }
  bool Indent() const { return options_.indent; }
  bool WordWrap() const { return options_.word_wrap; }

  // Keys.

  /// Adds a binding, replacing any with the same keys.
  void Bind(Key first, Key second, MemoCommand command);
  void SetStatusProc(StatusProc proc) { status_proc_ = std::move(proc); }
  void SetErrorProc(ErrorProc proc) { error_proc_ = std::move(proc); }

  /// Acts on one key: a bound command, a typed character, or the second key of a prefix.
  /// Returns the command when it is one that goes back to the caller, else kNone.
  MemoCommand HandleKey(Key key);
  /// Carries out one command (exit commands are only returned).
  MemoCommand Execute(MemoCommand command);
  /// Types one character at the cursor (insert or overwrite, with word wrap).
  void Type(std::uint8_t ch);

  /// Shows the text in `area` and edits until a command goes back to the caller, which is
  /// returned. Errors left from SetText or Load are reported first. The screen cursor
  /// follows the text cursor (underline in insert mode, block in overwrite mode).
  MemoCommand Run(Kit& kit, const Painter& area, const MemoColours& colours);
  /// Draws the visible part of the text into `area`, scrolled so the cursor shows.
  void Draw(Painter& area, const MemoColours& colours);

 private:
  // Replaces the text from `from` to `to` by `text` ("\n" separates lines) when the
  // result fits the buffer, the line limit and the line length; otherwise reports the
  // error (or beeps for an over-long line) and changes nothing. The cursor and the block
  // marks follow the change. Returns false when refused; `end` gets the position after
  // the inserted text.
  bool Replace(MemoPos from, MemoPos to, std::string_view text, MemoPos* end = nullptr);
  void ReplaceUnchecked(MemoPos from, MemoPos to, std::string_view text, MemoPos* end);
  std::string TextBetween(MemoPos from, MemoPos to) const;
  MemoPos Clamp(MemoPos pos) const;
  void Report(int code);
  void Refuse();
  bool Editable();
  void WrapLine(int line);
  void NewLine();
  void Backspace();
  void DeleteChar();
  void DeleteLine();
  void Tab();
  void Reflow();
  void CopyBlock(bool move);
  void DeleteBlock();
  void MoveVertically(int lines);
  void WordLeft();
  void WordRight();
  std::string IndentOf(int line) const;

  MemoOptions options_;
  std::vector<std::string> lines_;
  std::size_t size_ = 0;
  bool modified_ = false;
  MemoPos cursor_;
  int wanted_col_ = 0;  // the column Up/Down aim for
  MemoPos block_begin_;
  MemoPos block_end_;
  bool block_hidden_ = false;
  int top_ = 0;   // first visible line
  int left_ = 0;  // first visible byte of each line
  int view_rows_ = 20;
  int view_cols_ = 78;
  std::vector<MemoBinding> bindings_;
  Key pending_prefix_ = kKeyNone;
  std::vector<int> pending_errors_;
  bool beep_ = false;
  StatusProc status_proc_;
  ErrorProc error_proc_;
};

}  // namespace poread::platform
