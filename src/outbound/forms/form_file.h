#pragma once
// Form files: a text file that describes a data-entry screen and what becomes of the
// values typed into it.
//
// The file is read line by line (255 characters a line). Empty lines and lines starting
// with "!", "#", "$", ":" or ";" are comments. Outside field blocks the first word (in
// capitals) is a keyword and the trimmed rest its value: AREANUM, STORAGE (a new storage
// entry, at most kMaxFormStorages), TEXT, PROLOG, EPILOG, STORAGETYPE, MAILTYPE,
// DEST_NETMAIL, ORIG_NETMAIL, TO_WHOM, FROM_WHOM, SUBJECT, the attribute words PRIVATE,
// CRASHMAIL, ATTACHFILE, KILLSEND, HOLDMAIL, REQUESTFILE, DIRECTMAIL, IMMEDMAIL,
// FORCEINTL, then WINDOW, OUTLINE, TITLE, HELPFILE, CHOICELIST, and FIELD, which starts a
// field block up to "ENDFIELD". Unknown keywords are left alone.
//
// "INTERNAL" after PROLOG, EPILOG or CHOICELIST: the following lines up to "ENDBLOCK" are
// that file; they are copied to "$PROLOG$.n", "$EPILOG$.n" or "$CHLIST$.n" (n = the
// storage entry) in the scratch directory, which RemoveFormScratchFiles clears again.
//
// Inside a field block (lines in capitals, PROMPT and DEFAULT keep their case): PROMPT,
// PXPOS, PYPOS, XPOS, YPOS, FIELDTYPE (type, length, visible width, two limits),
// ATTRIBUTE, CHOICEATTRIBUTES (AUTOPOP), PATTERN, MATCH, FORCE, READONLY, WRAP,
// FIRSTCLEAR, FIRSTEND, HASH, PASSWORD, HELPKEY, CHOICEKEY, HELPINDEX, PREFIX, VALIDCHARS,
// DEFAULT. A form holds at most kMaxFormFields fields, numbered from 1.
//
// What the reader of a form file puts right is listed in FormRead::problems: fields past
// the limit, storage entries past the limit, a field block or an internal block that the
// file ends inside, an unknown field type (taken as any character), a length out of range.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace poread::outbound {

inline constexpr int kMaxFormFields = 100;
inline constexpr int kMaxFormStorages = 4;
/// The longest value a field holds, and the length of a field that names none.
inline constexpr int kMaxFormFieldLength = 80;
inline constexpr int kDefaultFormFieldLength = 20;
/// The storage file of an entry without a name.
inline constexpr std::string_view kDefaultFormStorage = "$EFORM.TXT";
/// The picture type characters the entry screens know.
inline constexpr std::string_view kFormFieldTypes = "X!Aa9#IL1H";

enum class FormStorageType : std::uint8_t { kText = 0, kFido = 1 };
enum class FormMailType : std::uint8_t { kNone = 0, kEcho = 1, kNet = 2 };

// Attribute bits of the message a form produces.
inline constexpr std::uint16_t kFormPrivate = 0x0001;
inline constexpr std::uint16_t kFormCrash = 0x0002;
inline constexpr std::uint16_t kFormAttach = 0x0010;
inline constexpr std::uint16_t kFormKillSent = 0x0080;
inline constexpr std::uint16_t kFormHold = 0x0200;
inline constexpr std::uint16_t kFormRequest = 0x0800;

struct FormField {
  std::string prompt;  ///< with its blank appended
  int prompt_col = 1, prompt_row = 1;
  int col = 0, row = 0;  ///< 0: after the prompt, on its row
  char type = 'X';
  int length = 0;  ///< 0: not given
  int width = 0;   ///< visible columns; 0: the length
  std::array<int, 2> limits{};
  std::array<int, 4> colours{};
  bool has_colours = false;
  bool autopop = false;
  std::string pattern;
  std::string match;
  bool force = false, read_only = false, wrap = false, first_clear = false, first_end = false;
  bool hash = false, password = false;
  std::string help_key;
  std::string choice_key;
  int help_index = 0;
  std::string prefix;
  std::string valid_chars;
  std::string default_value;

  /// The length (given, or the pattern's, or the default) and the picture mask.
  int Length() const;
  std::string Picture() const;
};

struct FormStorage {
  std::string name;  ///< the storage file's path
  std::string prolog;
  std::string text;
  std::string epilog;
};

/// `FormDef`: a form as read.
struct FormDef {
  std::string title;
  std::string outline;
  std::string help_file;
  std::string choice_file;
  std::string window;
  std::vector<FormStorage> storages;
  FormStorageType storage_type = FormStorageType::kText;
  FormMailType mail_type = FormMailType::kNone;
  std::string dest_address;  ///< 20, capitals
  std::string to;            ///< 35
  std::string from;          ///< 35
  std::uint16_t attributes = 0;
  bool force_intl = false, immediate = false, direct = false;
  std::string orig_address;  ///< 20, capitals
  std::string subject;       ///< 72
  std::string conference;    ///< 20
  std::vector<FormField> fields;
};

struct FormRead {
  bool ok = false;  ///< the file was there and read
  FormDef form;
  std::vector<std::string> problems;
};

/// Reads `file`. Storage names without a directory go into `storage_dir` (empty: the
/// form file's directory); internal blocks are written into `scratch_dir`.
FormRead ReadFormFile(const std::filesystem::path& file, const std::filesystem::path& storage_dir,
                      const std::filesystem::path& scratch_dir);

/// Deletes the scratch files of internal blocks in `dir`.
void RemoveFormScratchFiles(const std::filesystem::path& dir);

/// The window's corners and colours from the WINDOW text: left, top, right, bottom
/// (defaults 1, 1, 80 and the row above the status line, `screen_rows` - 1), then up to
/// four colours (0: not given): window and prompts, fields, the current field, title.
struct FormWindow {
  int left = 1, top = 1, right = 80, bottom = 25;
  std::array<int, 4> colours{};
};
FormWindow ParseFormWindow(std::string_view text, int screen_rows);

}  // namespace poread::outbound
