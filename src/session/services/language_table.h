#pragma once
// The numbered texts of the language file POLANG.DEF.
//
// Almost every prompt, title and message of the reader is a numbered text read at start,
// so a reworded or translated file changes the wording without a rebuild. Slots are
// numbered 1 to 270; a slot holds one text of up to 255 characters or nothing.
//
// File format, one entry per line (lines longer than 255 characters are cut to 255):
// each line is trimmed of characters with codes 32 and below; empty lines and lines
// starting with "!", "#", ":" or ";" are comments. Otherwise the line starts with a key,
// the characters up to the first blank: characters 4 to 6 of the key are the slot number
// in decimal (the first three are a free tag). The rest of the line, trimmed, is the
// text; a leading single quote is dropped and then a trailing one, so quotes can keep
// outer blanks. A key without a number (or with number 0) is skipped; a number above 270
// ends the loading.

#include <array>
#include <string>
#include <string_view>

namespace poread::session {

/// Load outcome codes.
inline constexpr int kLanguageLoaded = 0;
inline constexpr int kLanguageCannotOpen = -1;
/// A fault in the file that must end the run (a duplicate number); `message` holds the
/// line to print before ending.
inline constexpr int kLanguageFatal = -2;

struct LanguageLoadResult {
  int code = kLanguageLoaded;
  std::string message;
};

/// The table of numbered texts. Loaded once at start, read-only afterwards.
class LanguageTable {
 public:
  static constexpr int kSlots = 270;
  static constexpr std::size_t kMaxLine = 255;

  /// Reads `file` (its name on disk may differ in case). Clears the table first. A
  /// duplicate number gives kLanguageFatal with the message "Duplicate String at #" +
  /// number + " at line# " + line (lines counted from 1, comments and empty lines
  /// included); the caller prints it and ends the run.
  LanguageLoadResult Load(const std::string& file);

  /// The text of slot `number`, or "" when the slot is empty or out of range.
  const std::string& Fetch(int number) const;

  /// The text of slot `number` with its first "%s" replaced by `value` (the text as it
  /// stands when it has none; "" for an empty slot).
  std::string Format(int number, std::string_view value) const;

  /// Empties every slot.
  void Release();

  /// The number of texts stored.
  int count() const { return count_; }

 private:
  std::array<std::string, kSlots + 1> slots_;  // index 0 is never used
  int count_ = 0;
};

}  // namespace poread::session
