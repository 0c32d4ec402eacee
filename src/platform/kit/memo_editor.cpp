/*
 * Edits a text held as a list of lines without their line breaks, with a cursor, one marked block
 * and limits on size, line count and line length. Run waits for keys, HandleKey resolves them
 * through the binding table, and Execute moves the cursor, changes the text or hands a command
 * back to the caller. After loading, text changes go through ReplaceUnchecked, which also carries
 * the cursor and block marks along. Replace puts the limit checks in front of it, while Type does
 * its own because word wrap can add several breaks at once. Load and Save convert between this
 * form and bytes with CR LF breaks.
 */
#include "platform/kit/memo_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <string>

#include "platform/kit/kit.h"
#include "platform/os/dos_files.h"

namespace poread::platform {
namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;

// Bytes a piece of text adds to the text size: "\n" stands for CR LF.
std::size_t SizeOf(std::string_view text) {
  return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

int BreaksIn(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Text with n breaks gives n + 1 pieces, and empty text gives one empty piece. ReplaceUnchecked
// depends on this when it uses the first and last piece without a check.
std::vector<std::string> SplitAtNewlines(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// Only spaces count as blank, so a line holding a tab character is not blank. An empty line is.
bool IsBlankLine(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

// A line made up of spaces counts as indented over its whole length.
std::string LeadingBlanks(const std::string& line) {
  const std::size_t n = line.find_first_not_of(' ');
  return std::string(n == std::string::npos ? line.size() : n, ' ');
}

// The second key of a prefix sequence in the form the table stores: letters upper case,
// Ctrl-letters as their letter.
Key SecondKey(Key key) {
  const std::uint8_t ch = KeyChar(key);
  if (key > 0xFF && !IsMouseKey(key) && ch >= 1 && ch <= 26) return CharKey('A' + ch - 1);
  if (IsCharKey(key) && ch >= 'a' && ch <= 'z') return CharKey(static_cast<std::uint8_t>(ch - 32));
  return key;
}

// Where a line that grew past the wrap column is cut: the bytes [start, end) are dropped
// and a break goes in their place.
struct Cut {
  std::size_t start;
  std::size_t end;
};

// Looks for the last blank at or before index `wrap`, then widens the cut to the whole run of
// blanks around it. For "hello world" and wrap 8 the blank is at 5, the word before it ends at 4
// and the next starts at 6, so the cut is [5, 6). A blank exactly at `wrap` still counts, since
// the text before it just fits.
Cut FindCut(const std::string& line, std::size_t wrap) {
  std::size_t blank = line.rfind(' ', wrap);
  if (blank != std::string::npos) {
    const std::size_t last_word = line.find_last_not_of(' ', blank);
    // When nothing but indentation precedes the blank, a break there would leave an empty line and
    // move the long word on unchanged, so the word itself is cut instead.
    if (last_word != std::string::npos) {
      std::size_t rest = line.find_first_not_of(' ', blank);
      if (rest == std::string::npos) rest = line.size();
      return Cut{last_word + 1, rest};
    }
  }
  // No blank to break at: cut the word at the wrap column.
  return Cut{wrap, wrap};
}

// Writes `bytes` to a temporary file beside `target` and renames it into place.
MemoSaveStatus WriteReplacing(const std::filesystem::path& target, std::string_view bytes,
                              mode_t mode) {
  // The temporary file lies in the target's directory because rename cannot cross file systems.
  // Until the rename succeeds the target keeps its old content, and after a failure the temporary
  // file is removed.
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return MemoSaveStatus::kCreateError;
  MemoSaveStatus status = MemoSaveStatus::kSaved;
  std::size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from `done`. An interrupted call
  // is repeated; a result of 0 counts as an error, as the loop would otherwise not advance.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      status = MemoSaveStatus::kWriteError;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file with owner access only, so the wanted mode is set explicitly. fsync
  // comes before the rename so that the new name does not stand for data that has not reached the
  // disk.
  if (status == MemoSaveStatus::kSaved && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
    status = MemoSaveStatus::kWriteError;
  }
  // The descriptor is closed after a failure too, but a close error does not replace the earlier
  // status. A failed rename is also reported as kCloseError.
  if (::close(fd) != 0 && status == MemoSaveStatus::kSaved) status = MemoSaveStatus::kCloseError;
  if (status == MemoSaveStatus::kSaved && ::rename(temp.c_str(), target.c_str()) != 0) {
    status = MemoSaveStatus::kCloseError;
  }
  if (status != MemoSaveStatus::kSaved) ::unlink(temp.c_str());
  return status;
}

// Appends to `bytes`, which may hold part of the file when the result is false.
bool ReadWhole(const std::filesystem::path& file, std::string& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

// umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of 022
// the result is 0644. The mask has to be applied by hand because fchmod ignores it.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// Second keys are stored as upper-case letters, the form SecondKey produces. Ctrl-K and Ctrl-O
// appear only with a second key, which is what makes them prefixes; a binding of either key alone
// would take precedence in HandleKey and hide its sequences.
std::vector<MemoBinding> DefaultMemoBindings() {
  using C = MemoCommand;
  const Key k = kKeyCtrlK;
  const Key o = kKeyCtrlO;
  return {
      {kKeyLeft, kKeyNone, C::kLeft},
      {kKeyRight, kKeyNone, C::kRight},
      {kKeyUp, kKeyNone, C::kUp},
      {kKeyDown, kKeyNone, C::kDown},
      {kKeyCtrlLeft, kKeyNone, C::kWordLeft},
      {kKeyCtrlRight, kKeyNone, C::kWordRight},
      {kKeyHome, kKeyNone, C::kLineStart},
      {kKeyEnd, kKeyNone, C::kLineEnd},
      {kKeyPgUp, kKeyNone, C::kPageUp},
      {kKeyPgDn, kKeyNone, C::kPageDown},
      {kKeyCtrlHome, kKeyNone, C::kTextStart},
      {kKeyCtrlEnd, kKeyNone, C::kTextEnd},
      {kKeyCtrlPgUp, kKeyNone, C::kTextStart},
      {kKeyCtrlPgDn, kKeyNone, C::kTextEnd},
      {kKeyEnter, kKeyNone, C::kNewLine},
      {kKeyBackspace, kKeyNone, C::kBackspace},
      {kKeyDel, kKeyNone, C::kDeleteChar},
      {kKeyIns, kKeyNone, C::kToggleInsert},
      {kKeyCtrlV, kKeyNone, C::kToggleInsert},
      {kKeyTab, kKeyNone, C::kTab},
      {kKeyCtrlY, kKeyNone, C::kDeleteLine},
      {kKeyCtrlB, kKeyNone, C::kReflow},
      {o, CharKey('I'), C::kToggleIndent},
      {o, CharKey('W'), C::kToggleWordWrap},
      {k, CharKey('B'), C::kBlockBegin},
      {k, CharKey('K'), C::kBlockEnd},
      {k, CharKey('C'), C::kBlockCopy},
      {k, CharKey('V'), C::kBlockMove},
      {k, CharKey('Y'), C::kBlockDelete},
      {k, CharKey('H'), C::kBlockHide},
      {k, CharKey('S'), C::kSave},
      {k, CharKey('X'), C::kSaveAndExit},
      {k, CharKey('Q'), C::kQuit},
      {kKeyEsc, kKeyNone, C::kQuit},
      {kKeyF1, kKeyNone, C::kHelp},
  };
}

std::filesystem::path MemoBackupName(const std::filesystem::path& file) {
  return ForceExtension(file.string(), "BAK");
}

// Starts with one empty line, and later code relies on lines_ not being empty. The clamps keep
// other code working: a tab size of 0 would divide by zero in Tab, and a wrap column of at most
// kMemoMaxLineLength means that wrapped lines fit the line limit.
MemoEditor::MemoEditor(const MemoOptions& options)
    : options_(options), lines_(1), bindings_(DefaultMemoBindings()) {
  options_.max_lines = std::clamp(options_.max_lines, 1, kMemoMaxLines);
  options_.wrap_column = std::clamp(options_.wrap_column, 1, kMemoMaxLineLength);
  options_.tab_size = std::max(options_.tab_size, 1);
}

// ---------------------------------------------------------------------------------------
// The text

void MemoEditor::SetText(std::string_view bytes) {
  lines_.clear();
  pending_errors_.clear();
  bool broken = false;
  std::string line;
  auto finish_line = [&] {
    // An overlong line is split into pieces of the maximum length. One of exactly that length
    // stays whole.
    while (line.size() > static_cast<std::size_t>(kMemoMaxLineLength)) {
      lines_.push_back(line.substr(0, kMemoMaxLineLength));
      line.erase(0, kMemoMaxLineLength);
      broken = true;
    }
    lines_.push_back(std::move(line));
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      finish_line();
    } else if (c == '\n') {
      finish_line();
    } else {
      line += c;
    }
  }
  finish_line();
  // Two bytes are counted for each break between lines, whatever form it had in the input, so
  // size_ is the length of what Text returns.
  size_ = 0;
  for (const std::string& l : lines_) size_ += l.size();
  size_ += 2 * (lines_.size() - 1);
  // The codes are queued because there may be no screen yet to report on; Run passes them on after
  // its first Draw.
  if (broken) pending_errors_.push_back(kMemoLineBroken);
  if (LineCount() > options_.max_lines) pending_errors_.push_back(kMemoLineLimitExceeded);
  modified_ = false;
  cursor_ = MemoPos{};
  wanted_col_ = 0;
  block_begin_ = block_end_ = MemoPos{};
  block_hidden_ = false;
  top_ = left_ = 0;
  pending_prefix_ = kKeyNone;
}

std::string MemoEditor::Text() const {
  std::string text;
  text.reserve(size_);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

// On any failure the editor keeps its present text. A file that does not exist in an existing
// directory is no failure: it gives an empty text and kNewFile.
MemoLoadStatus MemoEditor::Load(const std::filesystem::path& file) {
  if (file.empty()) return MemoLoadStatus::kInvalidPath;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once, since the directory check that follows may change it.
    const int err = errno;
    if (err == ENOENT) {
      const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
      if (!DirectoryExists(dir)) return MemoLoadStatus::kInvalidPath;
      SetText({});
      return MemoLoadStatus::kNewFile;
    }
    if (err == ENOTDIR || err == ENAMETOOLONG || err == EISDIR || err == ELOOP) {
      return MemoLoadStatus::kInvalidPath;
    }
    return MemoLoadStatus::kReadError;
  }
  struct stat st {};
  MemoLoadStatus status = MemoLoadStatus::kLoaded;
  // One byte more than the buffer for a closing Ctrl-Z.
  const std::size_t limit = options_.buffer_size + 1;
  std::string bytes;
  if (::fstat(fd, &st) != 0) {
    status = MemoLoadStatus::kReadError;
  } else if (S_ISDIR(st.st_mode)) {
    // Opening a directory for reading succeeds, so it has to be recognised here.
    status = MemoLoadStatus::kInvalidPath;
  } else if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) {
    status = MemoLoadStatus::kTooLarge;
  } else {
    // The size is checked again while reading, because the size from fstat is used only for
    // regular files and a file may grow in the meantime.
    char chunk[8192];
    while (status == MemoLoadStatus::kLoaded) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) status = MemoLoadStatus::kReadError;
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
      if (bytes.size() > limit) status = MemoLoadStatus::kTooLarge;
    }
  }
  if (::close(fd) != 0 && status == MemoLoadStatus::kLoaded) status = MemoLoadStatus::kCloseError;
  if (status != MemoLoadStatus::kLoaded) return status;

  while (!bytes.empty() && static_cast<std::uint8_t>(bytes.back()) == kCtrlZ) bytes.pop_back();
  // Measure first, so a text that does not fit leaves the editor as it was.
  MemoEditor probe(options_);
  probe.SetText(bytes);
  if (probe.Size() > options_.buffer_size) return MemoLoadStatus::kTooLarge;
  SetText(bytes);
  return MemoLoadStatus::kLoaded;
}

// Writes a backup copy first, then replaces the file. If the old content cannot be read or the
// backup cannot be written, the save stops there and the result names the backup path. An existing
// file keeps its permission bits, which the backup gets too. modified_ is cleared only after
// success.
MemoSaveResult MemoEditor::Save(const std::filesystem::path& file) {
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();

  // Keep the previous copy before anything replaces it.
  if (exists) {
    const std::filesystem::path backup = MemoBackupName(file);
    // When the backup name equals the file itself, no backup is made.
    if (backup != file) {
      std::string old_bytes;
      if (!ReadWhole(file, old_bytes) ||
          WriteReplacing(backup, old_bytes, mode) != MemoSaveStatus::kSaved) {
        return MemoSaveResult{MemoSaveStatus::kCreateError, backup};
      }
    }
  }
  const MemoSaveStatus status = WriteReplacing(file, Text(), mode);
  if (status != MemoSaveStatus::kSaved) return MemoSaveResult{status, file};
  modified_ = false;
  return MemoSaveResult{MemoSaveStatus::kSaved, file};
}

// ---------------------------------------------------------------------------------------
// Cursor and block

MemoPos MemoEditor::Clamp(MemoPos pos) const {
  pos.line = std::clamp(pos.line, 0, LineCount() - 1);
  pos.col = std::clamp(pos.col, 0, static_cast<int>(lines_[pos.line].size()));
  return pos;
}

void MemoEditor::SetCursor(MemoPos pos) {
  cursor_ = Clamp(pos);
  wanted_col_ = cursor_.col;
}

// A block whose end is not after its begin counts as not shown. The marks are clamped because they
// may have been set before the text got shorter.
bool MemoEditor::BlockShown() const {
  return !block_hidden_ && Clamp(block_begin_) < Clamp(block_end_);
}

std::string MemoEditor::BlockText() const {
  if (!BlockShown()) return {};
  return TextBetween(Clamp(block_begin_), Clamp(block_end_));
}

// Needs from <= to, both inside the text; `to` is exclusive. Breaks come out as "\n", the form
// Replace takes back.
std::string MemoEditor::TextBetween(MemoPos from, MemoPos to) const {
  if (from.line == to.line) {
    return lines_[from.line].substr(from.col, static_cast<std::size_t>(to.col - from.col));
  }
  std::string text = lines_[from.line].substr(from.col);
  for (int l = from.line + 1; l < to.line; ++l) text += "\n" + lines_[l];
  text += "\n" + lines_[to.line].substr(0, to.col);
  return text;
}

// ---------------------------------------------------------------------------------------
// Changing the text

void MemoEditor::ReplaceUnchecked(MemoPos from, MemoPos to, std::string_view text,
                                  MemoPos* end_out) {
  const std::size_t removed = SizeOf(TextBetween(from, to));
  std::vector<std::string> pieces = SplitAtNewlines(text);
  const std::string prefix = lines_[from.line].substr(0, from.col);
  const std::string suffix = lines_[to.line].substr(to.col);
  // Taken before the prefix is glued on, so the prefix length is added here, and only when the new
  // text stays on one line.
  const MemoPos end{
      from.line + static_cast<int>(pieces.size()) - 1,
      static_cast<int>((pieces.size() == 1 ? prefix.size() : 0) + pieces.back().size())};
  pieces.front().insert(0, prefix);
  pieces.back() += suffix;
  lines_.erase(lines_.begin() + from.line, lines_.begin() + to.line + 1);
  lines_.insert(lines_.begin() + from.line, pieces.begin(), pieces.end());
  size_ = size_ - removed + SizeOf(text);
  modified_ = true;

  // Positions after the change follow it; those inside the replaced text go to its start.
  // A mark on the start itself stays before new text, except the cursor and a block
  // begin, which stay after it (typing at the cursor, inserting just before a block).
  auto follow = [&](MemoPos& m, bool stays_at_start) {
    if (m <= from) {
      if (m < from || stays_at_start) return;
    } else if (m < to) {
      m = from;
      if (stays_at_start) return;
    } else if (m.line == to.line) {
      m = MemoPos{from.line, from.col + (m.col - to.col)};
    } else {
      m.line -= to.line - from.line;
    }
    if (m.line == from.line) {
      m = MemoPos{end.line, end.col + (m.col - from.col)};
    } else {
      m.line += end.line - from.line;
    }
  };
  follow(cursor_, false);
  follow(block_begin_, false);
  follow(block_end_, true);
  if (end_out != nullptr) *end_out = end;
}

// Makes the change only when it passes the limits, and otherwise leaves the text as it was and
// returns false with *end untouched. Unlike Type it does no word wrap.
bool MemoEditor::Replace(MemoPos from, MemoPos to, std::string_view text, MemoPos* end) {
  if (!Editable()) return false;
  const std::size_t removed = SizeOf(TextBetween(from, to));
  const std::size_t new_size = size_ - removed + SizeOf(text);
  // Only growth is refused, so a text already over a limit can still be cut down step by step. The
  // line count below follows the same rule.
  if (new_size > size_ && new_size > options_.buffer_size) {
    Report(kMemoBufferFull);
    return false;
  }
  const int new_lines = LineCount() - (to.line - from.line) + BreaksIn(text);
  if (new_lines > LineCount() && new_lines > options_.max_lines) {
    Report(kMemoLineLimitReached);
    return false;
  }
  // No line may grow past the longest line the editor holds.
  const std::size_t first_break = text.find('\n');
  const std::size_t last_break = text.rfind('\n');
  const std::size_t prefix = static_cast<std::size_t>(from.col);
  const std::size_t suffix = lines_[to.line].size() - static_cast<std::size_t>(to.col);
  std::size_t longest = 0;
  // Without a break the new text joins both edge rests into one line. With breaks, the prefix
  // meets only the first piece and the suffix only the last, and the pieces between stand alone.
  if (first_break == std::string_view::npos) {
    longest = prefix + text.size() + suffix;
  } else {
    longest = std::max(prefix + first_break, text.size() - last_break - 1 + suffix);
    for (const std::string& piece : SplitAtNewlines(text))
      longest = std::max(longest, piece.size());
  }
  const std::size_t limit = static_cast<std::size_t>(kMemoMaxLineLength);
  if (longest > limit) {
    Refuse();
    return false;
  }
  ReplaceUnchecked(from, to, text, end);
  return true;
}

bool MemoEditor::Editable() {
  if (!options_.read_only) return true;
  Refuse();
  return false;
}

// Without an error procedure the error becomes a beep, which Run passes to the screen.
void MemoEditor::Report(int code) {
  if (error_proc_)
    error_proc_(code);
  else
    beep_ = true;
}

void MemoEditor::Refuse() {
  beep_ = true;
}

std::string MemoEditor::IndentOf(int line) const {
  if (!options_.indent) return {};
  std::string blanks = LeadingBlanks(lines_[line]);
  // An indent as wide as the wrap column would leave no room for text.
  if (blanks.size() >= static_cast<std::size_t>(options_.wrap_column)) blanks.clear();
  return blanks;
}

// Builds the grown line on a copy, plans the breaks on it, checks the limits for the total and
// only then changes the text. With wrap 8, typing 'h' after "abc defg" gives the cut [3, 4) and
// the lines "abc" and "defgh".
void MemoEditor::Type(std::uint8_t ch) {
  if (!Editable()) return;
  const std::string& line = lines_[cursor_.line];
  // At the end of a line there is nothing to overwrite, so the character is appended in overwrite
  // mode too.
  const bool overwrite = !options_.insert && static_cast<std::size_t>(cursor_.col) < line.size();
  std::string grown = line;
  if (overwrite) {
    grown[static_cast<std::size_t>(cursor_.col)] = static_cast<char>(ch);
  } else {
    grown.insert(grown.begin() + cursor_.col, static_cast<char>(ch));
  }

  if (grown.size() > static_cast<std::size_t>(kMemoMaxLineLength)) {
    // The line is full: a break goes in at the cursor. The character then goes at the end
    // of the first part, or starts the new line when the cursor was at the very end.
    const MemoPos at = cursor_;
    if (!Replace(at, at, "\n")) return;
    // Replace has moved the cursor to the new line; it goes back unless the first part is itself
    // full. Either way the line under the cursor now has room, so the second call of Type does not
    // come here again.
    if (at.col < kMemoMaxLineLength) cursor_ = at;
    Report(kMemoLineBroken);
    Type(ch);
    return;
  }

  // Work out the breaks word wrap will make, so limits are checked before anything changes.
  const std::size_t wrap = static_cast<std::size_t>(options_.wrap_column);
  const std::string indent = IndentOf(cursor_.line);
  std::vector<Cut> cuts;
  std::size_t added = overwrite ? 0 : 1;
  std::size_t removed = 0;
  if (options_.word_wrap) {
    std::string rest = grown;
    // Each round cuts one line off and puts the indent before what remains, just as the
    // replacements further down will do, so the planned columns match the real lines.
    while (rest.size() > wrap) {
      const Cut cut = FindCut(rest, wrap);
      cuts.push_back(cut);
      added += 2 + indent.size();
      removed += cut.end - cut.start;
      rest = indent + rest.substr(cut.end);
    }
  }
  // The removed blanks stand on the right-hand side so that the unsigned sum cannot go below zero.
  if (size_ + added > options_.buffer_size + removed) {
    Report(kMemoBufferFull);
    return;
  }
  if (!cuts.empty() && LineCount() + static_cast<int>(cuts.size()) > options_.max_lines) {
    Report(kMemoLineLimitReached);
    return;
  }

  const MemoPos at = cursor_;
  const MemoPos after{at.line, at.col + (overwrite ? 1 : 0)};
  ReplaceUnchecked(at, after, std::string(1, static_cast<char>(ch)), nullptr);
  int l = at.line;
  // The cuts were planned top down, each relative to its own line, so they are applied in that
  // order with l moving to the line just created. The cursor follows through ReplaceUnchecked.
  for (const Cut& cut : cuts) {
    const MemoPos from{l, static_cast<int>(cut.start)};
    const MemoPos to{l, static_cast<int>(cut.end)};
    ReplaceUnchecked(from, to, "\n" + indent, nullptr);
    ++l;
  }
  wanted_col_ = cursor_.col;
}

void MemoEditor::NewLine() {
  if (!options_.insert) {
    // Overwrite mode: Enter only moves to the start of the next line, adding one at the end.
    if (cursor_.line + 1 >= LineCount()) {
      const MemoPos end{cursor_.line, static_cast<int>(lines_[cursor_.line].size())};
      if (!Replace(end, end, "\n")) return;
    }
    SetCursor(MemoPos{cursor_.line + 1, 0});
    return;
  }
  std::string indent = IndentOf(cursor_.line);
  // With the cursor inside the indentation, the blanks after it move down as well. At column 2 of
  // a line indented by 4, two blanks are added to the two that move, so the text stays at column
  // 4.
  if (indent.size() > static_cast<std::size_t>(cursor_.col)) indent.resize(cursor_.col);
  const MemoPos at = cursor_;
  Replace(at, at, "\n" + indent);
  wanted_col_ = cursor_.col;
}

// At column 0 the line is joined to the one above; at the very start of the text nothing happens.
// A join that would make the line too long is refused by Replace.
void MemoEditor::Backspace() {
  if (cursor_.col > 0) {
    Replace(MemoPos{cursor_.line, cursor_.col - 1}, cursor_, "");
  } else if (cursor_.line > 0) {
    const int prev = cursor_.line - 1;
    Replace(MemoPos{prev, static_cast<int>(lines_[prev].size())}, cursor_, "");
  }
  wanted_col_ = cursor_.col;
}

void MemoEditor::DeleteChar() {
  const int len = static_cast<int>(lines_[cursor_.line].size());
  if (cursor_.col < len) {
    Replace(cursor_, MemoPos{cursor_.line, cursor_.col + 1}, "");
  } else if (cursor_.line + 1 < LineCount()) {
    Replace(cursor_, MemoPos{cursor_.line + 1, 0}, "");
  }
}

void MemoEditor::DeleteLine() {
  const int l = cursor_.line;
  if (l + 1 < LineCount()) {
    Replace(MemoPos{l, 0}, MemoPos{l + 1, 0}, "");
  } else {
    // The last line has no break after it to remove, so it is emptied, which also keeps at least
    // one line in the text.
    Replace(MemoPos{l, 0}, MemoPos{l, static_cast<int>(lines_[l].size())}, "");
  }
  SetCursor(MemoPos{l, 0});
}

void MemoEditor::Tab() {
  // The next multiple of the tab size beyond the cursor: with size 8, column 3 goes to 8 and
  // column 8 goes to 16.
  const int stop = (cursor_.col / options_.tab_size + 1) * options_.tab_size;
  const int len = static_cast<int>(lines_[cursor_.line].size());
  if (!options_.insert && stop <= len) {
    SetCursor(MemoPos{cursor_.line, stop});
    return;
  }
  // Insert mode, or the stop lies beyond the end of the line: blanks fill up to it.
  const int from = options_.insert ? cursor_.col : len;
  cursor_.col = from;
  const MemoPos at = cursor_;
  Replace(at, at, std::string(static_cast<std::size_t>(stop - from), ' '));
  wanted_col_ = cursor_.col;
}

// Refills the paragraph from the cursor's line, or from the next line that is not blank, up to the
// following blank line. Lines of the paragraph above the cursor are left alone. Runs of blanks
// between words shrink to one, the first line keeps its indentation and later ones get IndentOf.
void MemoEditor::Reflow() {
  if (!Editable()) return;
  int first = cursor_.line;
  while (first < LineCount() && IsBlankLine(lines_[first])) ++first;
  if (first >= LineCount()) {
    Refuse();
    return;
  }
  int last = first;
  while (last + 1 < LineCount() && !IsBlankLine(lines_[last + 1])) ++last;

  const std::string lead = LeadingBlanks(lines_[first]);
  const std::string next_lead = IndentOf(first);
  const std::size_t wrap = static_cast<std::size_t>(options_.wrap_column);
  std::string text;
  std::string current = lead;
  bool has_word = false;
  for (int l = first; l <= last; ++l) {
    const std::string& line = lines_[l];
    std::size_t pos = 0;
    while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos) {
      std::size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      const std::string_view word(line.data() + pos, end - pos);
      // With wrap 10, "aaa bbb" plus a blank and "ccc" would be 11, so "ccc" starts a new line.
      // The test needs has_word, so a word wider than the column stands alone on its line and is
      // not cut.
      if (has_word && current.size() + 1 + word.size() > wrap) {
        text += current + "\n";
        current = next_lead;
        has_word = false;
      }
      if (has_word) current += ' ';
      current += word;
      has_word = true;
      pos = end;
    }
  }
  text += current;
  const MemoPos last_end{last, static_cast<int>(lines_[last].size())};
  MemoPos end = last_end;
  // A paragraph that is already in shape is not replaced, so the text is not marked as modified.
  if (text != TextBetween(MemoPos{first, 0}, last_end) &&
      !Replace(MemoPos{first, 0}, MemoPos{last, static_cast<int>(lines_[last].size())}, text,
               &end)) {
    return;
  }
  // On to the line after the paragraph, ready for the next one.
  if (end.line + 1 < LineCount()) {
    SetCursor(MemoPos{end.line + 1, 0});
  } else {
    SetCursor(end);
  }
}

// Copying leaves the block on the new copy with the cursor at its start. Moving "XY" in "abXYcd"
// to the end first takes it out, which carries the cursor from 6 to 4, and then inserts it there,
// giving "abcdXY" with the block from 4 to 6.
void MemoEditor::CopyBlock(bool move) {
  if (!BlockShown()) {
    Refuse();
    return;
  }
  if (!Editable()) return;
  const MemoPos begin = Clamp(block_begin_);
  const MemoPos end = Clamp(block_end_);
  const MemoPos at = cursor_;
  const std::string text = TextBetween(begin, end);
  if (!move) {
    MemoPos copy_end;
    if (!Replace(at, at, text, &copy_end)) return;
    block_begin_ = at;
    block_end_ = copy_end;
    cursor_ = at;
    wanted_col_ = cursor_.col;
    return;
  }
  if (at >= begin && at <= end) {
    // Moving a block into itself: it stays where it is.
    if (at > begin && at < end) Refuse();
    return;
  }
  // Take the block out, then put it in at the cursor (which follows the removal). When
  // the second step fails the block goes back where it was.
  const bool was_modified = modified_;
  if (!Replace(begin, end, "")) return;
  const MemoPos target = cursor_;
  MemoPos moved_end;
  if (!Replace(target, target, text, &moved_end)) {
    // The unchecked form is enough here because this same text stood in this place a moment ago.
    // Marks and cursor are set back by hand, as both replacements have shifted them.
    ReplaceUnchecked(begin, begin, text, nullptr);
    block_begin_ = begin;
    block_end_ = end;
    cursor_ = at;
    modified_ = was_modified;
    return;
  }
  block_begin_ = target;
  block_end_ = moved_end;
  cursor_ = target;
  wanted_col_ = cursor_.col;
}

void MemoEditor::DeleteBlock() {
  if (!BlockShown()) {
    Refuse();
    return;
  }
  const MemoPos begin = Clamp(block_begin_);
  const MemoPos end = Clamp(block_end_);
  if (!Replace(begin, end, "")) return;
  // Both marks fall together, so the empty block is no longer shown.
  block_begin_ = block_end_ = begin;
  wanted_col_ = cursor_.col;
}

// ---------------------------------------------------------------------------------------
// Moving

void MemoEditor::MoveVertically(int lines) {
  const int line = std::clamp(cursor_.line + lines, 0, LineCount() - 1);
  cursor_ = Clamp(MemoPos{line, wanted_col_});
}

// Skips blanks to the left, then the word before them. From column 0 it starts at the end of the
// line above, and if that line is blank it stops at its column 0.
void MemoEditor::WordLeft() {
  MemoPos p = cursor_;
  auto at = [&](MemoPos q) { return lines_[q.line][static_cast<std::size_t>(q.col)]; };
  if (p.col == 0) {
    if (p.line == 0) return;
    p = MemoPos{p.line - 1, static_cast<int>(lines_[p.line - 1].size())};
  }
  while (p.col > 0 && at(MemoPos{p.line, p.col - 1}) == ' ') --p.col;
  while (p.col > 0 && at(MemoPos{p.line, p.col - 1}) != ' ') --p.col;
  SetCursor(p);
}

// In "ab  cd" the cursor goes from 0 to 4 and then to the line end at 6. From a line end it goes
// to the first word of the next line, or to that line's end if it is blank.
void MemoEditor::WordRight() {
  MemoPos p = cursor_;
  const int len = static_cast<int>(lines_[p.line].size());
  if (p.col >= len) {
    if (p.line + 1 >= LineCount()) return;
    p = MemoPos{p.line + 1, 0};
    const std::size_t first = lines_[p.line].find_first_not_of(' ');
    p.col = first == std::string::npos ? static_cast<int>(lines_[p.line].size())
                                       : static_cast<int>(first);
    SetCursor(p);
    return;
  }
  const std::string& line = lines_[p.line];
  std::size_t i = line.find(' ', static_cast<std::size_t>(p.col));
  if (i != std::string::npos) i = line.find_first_not_of(' ', i);
  p.col = i == std::string::npos ? len : static_cast<int>(i);
  SetCursor(p);
}

// ---------------------------------------------------------------------------------------
// Keys

void MemoEditor::Bind(Key first, Key second, MemoCommand command) {
  second = second == kKeyNone ? kKeyNone : SecondKey(second);
  for (MemoBinding& b : bindings_) {
    if (b.first == first && b.second == second) {
      b.command = command;
      return;
    }
  }
  bindings_.push_back(MemoBinding{first, second, command});
}

// A sequence is spread over two calls, with pending_prefix_ holding the first key. The key after a
// prefix is used up whether it matches or not: Ctrl-K followed by Esc beeps and does not quit.
MemoCommand MemoEditor::HandleKey(Key key) {
  if (pending_prefix_ != kKeyNone) {
    const Key first = pending_prefix_;
    const Key second = SecondKey(key);
    pending_prefix_ = kKeyNone;
    for (const MemoBinding& b : bindings_) {
      if (b.first == first && b.second == second) return Execute(b.command);
    }
    Refuse();
    return MemoCommand::kNone;
  }
  bool prefix = false;
  for (const MemoBinding& b : bindings_) {
    if (b.first != key) continue;
    // A binding without a second key runs at once. Bindings are also looked up before typing, so a
    // printable character can be bound to a command.
    if (b.second == kKeyNone) return Execute(b.command);
    prefix = true;
  }
  if (prefix) {
    pending_prefix_ = key;
  } else if (IsCharKey(key)) {
    Type(KeyChar(key));
  }
  return MemoCommand::kNone;
}

// Cursor cases may set a position freely because it is clamped at the end. Vertical moves leave
// wanted_col_ alone, and the other commands that reach the end reset it. Save, exit, quit and help
// are not carried out here but returned, so that Run can give them to its caller.
MemoCommand MemoEditor::Execute(MemoCommand command) {
  using C = MemoCommand;
  const bool vertical =
      command == C::kUp || command == C::kDown || command == C::kPageUp || command == C::kPageDown;
  switch (command) {
    case C::kNone:
      break;
    case C::kLeft:
      if (cursor_.col > 0) {
        --cursor_.col;
      } else if (cursor_.line > 0) {
        cursor_ = MemoPos{cursor_.line - 1, static_cast<int>(lines_[cursor_.line - 1].size())};
      }
      break;
    case C::kRight:
      if (cursor_.col < static_cast<int>(lines_[cursor_.line].size())) {
        ++cursor_.col;
      } else if (cursor_.line + 1 < LineCount()) {
        cursor_ = MemoPos{cursor_.line + 1, 0};
      }
      break;
    case C::kUp:
      MoveVertically(-1);
      break;
    case C::kDown:
      MoveVertically(1);
      break;
    case C::kWordLeft:
      WordLeft();
      break;
    case C::kWordRight:
      WordRight();
      break;
    case C::kLineStart:
      cursor_.col = 0;
      break;
    case C::kLineEnd:
      cursor_.col = static_cast<int>(lines_[cursor_.line].size());
      break;
    case C::kPageUp:
      // The view scrolls together with the cursor, so the cursor keeps its row on the screen where
      // the text allows it.
      top_ = std::max(0, top_ - view_rows_);
      MoveVertically(-view_rows_);
      break;
    case C::kPageDown:
      top_ = std::clamp(top_ + view_rows_, 0, std::max(0, LineCount() - 1));
      MoveVertically(view_rows_);
      break;
    case C::kTextStart:
      cursor_ = MemoPos{};
      break;
    case C::kTextEnd:
      cursor_ = MemoPos{LineCount() - 1, static_cast<int>(lines_.back().size())};
      break;
    case C::kNewLine:
      NewLine();
      break;
    case C::kBackspace:
      Backspace();
      break;
    case C::kDeleteChar:
      DeleteChar();
      break;
    case C::kDeleteLine:
      DeleteLine();
      break;
    case C::kTab:
      Tab();
      break;
    case C::kReflow:
      Reflow();
      break;
    case C::kToggleInsert:
      options_.insert = !options_.insert;
      break;
    case C::kToggleIndent:
      options_.indent = !options_.indent;
      break;
    case C::kToggleWordWrap:
      options_.word_wrap = !options_.word_wrap;
      break;
    case C::kBlockBegin:
      block_begin_ = cursor_;
      block_hidden_ = false;
      break;
    case C::kBlockEnd:
      block_end_ = cursor_;
      block_hidden_ = false;
      break;
    case C::kBlockCopy:
      CopyBlock(false);
      break;
    case C::kBlockMove:
      CopyBlock(true);
      break;
    case C::kBlockDelete:
      DeleteBlock();
      break;
    case C::kBlockHide:
      block_hidden_ = !block_hidden_;
      break;
    case C::kSave:
    case C::kSaveAndExit:
    case C::kQuit:
    case C::kHelp:
      return command;
  }
  cursor_ = Clamp(cursor_);
  if (!vertical) wanted_col_ = cursor_.col;
  return MemoCommand::kNone;
}

// ---------------------------------------------------------------------------------------
// Screen

void MemoEditor::Draw(Painter& area, const MemoColours& colours) {
  view_rows_ = std::max(1, area.Rows());
  view_cols_ = std::max(1, area.Cols());
  cursor_ = Clamp(cursor_);
  if (cursor_.line < top_) top_ = cursor_.line;
  if (cursor_.line >= top_ + view_rows_) top_ = cursor_.line - view_rows_ + 1;
  top_ = std::clamp(top_, 0, std::max(0, LineCount() - 1));
  if (cursor_.col < left_) left_ = cursor_.col;
  if (cursor_.col >= left_ + view_cols_) left_ = cursor_.col - view_cols_ + 1;

  const bool shown = BlockShown();
  const MemoPos begin = Clamp(block_begin_);
  const MemoPos end = Clamp(block_end_);
  for (int row = 0; row < view_rows_; ++row) {
    const int l = top_ + row;
    for (int c = 0; c < view_cols_; ++c) {
      const MemoPos pos{l, left_ + c};
      Cell cell{' ', colours.text};
      if (l < LineCount()) {
        const std::string& line = lines_[l];
        if (static_cast<std::size_t>(pos.col) < line.size()) {
          cell.ch = static_cast<std::uint8_t>(line[static_cast<std::size_t>(pos.col)]);
          // The block colour covers characters only, so the space after a line's end keeps the
          // text colour even inside a block.
          if (shown && pos >= begin && pos < end) cell.attr = colours.block;
        }
      }
      area.Put(WindowPos{row + 1, c + 1}, cell);
    }
  }
  area.GetScreen().SetCursorShape(options_.insert ? CursorShape::kUnderline : CursorShape::kBlock);
  area.SetCursor(WindowPos{cursor_.line - top_ + 1, cursor_.col - left_ + 1});
}

// Returns at each command meant for the caller, such as a save. Text, cursor and scroll position
// stay in the object, so the caller can carry the command out and call Run again to go on editing.
MemoCommand MemoEditor::Run(Kit& kit, const Painter& area, const MemoColours& colours) {
  Painter painter = area;
  pending_prefix_ = kKeyNone;
  Draw(painter, colours);
  if (status_proc_) status_proc_(*this);
  // The queue is emptied before reporting, so a later Run does not repeat these codes. The text is
  // drawn again after each report, in case the error procedure has drawn over it.
  const std::vector<int> left_over = std::move(pending_errors_);
  pending_errors_.clear();
  for (int code : left_over) {
    Report(code);
    Draw(painter, colours);
  }
  for (;;) {
    const Key key = kit.WaitKey();
    const MemoCommand command = HandleKey(key);
    if (beep_) {
      kit.screen().Bell();
      beep_ = false;
    }
    // The text and the status are brought up to date before a command is returned, so the caller
    // finds the screen showing the current state.
    Draw(painter, colours);
    if (status_proc_) status_proc_(*this);
    if (command != MemoCommand::kNone) return command;
  }
}

}  // namespace poread::platform
