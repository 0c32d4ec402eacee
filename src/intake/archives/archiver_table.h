#pragma once
// The archiver table: which archiver made a packet, and the commands that work on it.
//
// ARCHIVER.DEF is a plain text file the user may edit. Each definition names an archiver,
// its usual extension, a byte signature at a fixed file position and four command
// templates (add, extract, delete, view; "%1" stands for the archive, "%2" for the file
// specification). The table keeps at most kMaxArchivers definitions, numbered from 1 in
// file order; definition 1 is the ZIP archiver, which the internal ZIP library can stand
// in for. The table owns its texts; it is loaded once at start and read-only afterwards.
//
// File syntax (lines counted from 1, at most 255 characters each, longer lines cut):
//   - An empty line, or one whose first character is one of "!#$:;", is a comment.
//   - Outside a definition, a line whose first word is ARCHIVER (any case) starts one;
//     the rest of the line is its title. Other lines there are ignored.
//   - Inside, each line is trimmed; its first word (any case) is the keyword:
//       EXTENSION ext            upper-cased, at most 3 characters kept
//       IDENT offset,hex[;note]  decimal offset (not a number = 0, negative = counted
//                                back from the end of the file), hex upper-cased
//       ADD/EXTRACT/DELETE/VIEW  command template, letter case kept
//     other keywords are ignored. The trimmed line END ARCHIVER (any case, one blank
//     between the words) ends the definition; so does the end of the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace poread::intake {

inline constexpr int kMaxArchivers = 20;

/// The archive operations, numbered as the program numbers them. Freshen exists only in
/// the internal ZIP library; no definition carries a command for it.
enum class ArchiveOperation : std::uint8_t {
  kAdd = 0,
  kExtract = 1,
  kDelete = 2,
  kView = 3,
  kFreshen = 4,
};

/// One archiver definition. An unset text is empty.
struct ArchiverDef {
  std::string extension;              ///< upper case, at most 3 characters
  std::string title;                  ///< the text after the word ARCHIVER
  std::int16_t signature_offset = 0;  ///< negative: counted back from the end of the file
  std::string signature;              ///< upper-case hex digits, two per byte
  std::string extract_command;
  std::string add_command;
  std::string view_command;
  std::string delete_command;
};

/// What loading the definition file gave.
struct ArchiverLoadResult {
  /// 0 loaded; -1 the file cannot be opened; -2 a definition has no title (the
  /// definitions before it stay in the table).
  int status = 0;
  /// With status -2: the line to show on the start-up screen,
  /// "No Title Given For Archiver at line " + line number.
  std::string message;
  /// Not empty when definitions beyond the table's room were dropped: a line for the
  /// activity log naming the first dropped definition.
  std::string log_line;
};

class ArchiverTable {
 public:
  /// Reads the definition file. The table is cleared first.
  ArchiverLoadResult Load(const std::filesystem::path& file);
  /// Parses definition text as it would be read from the file.
  ArchiverLoadResult Parse(std::string_view text);

  /// Which definition made `file`: its number (1 to kMaxArchivers); 1 also when
  /// `internal_zip` is on and the file starts with the ZIP local-file signature
  /// "PK" 3 4; -1 when nothing matches; -2 when the file cannot be opened, or when the
  /// table is empty and `internal_zip` is off. Definitions are tried in order; one
  /// without a signature ends the search. At most 15 hex characters of the bytes read
  /// are compared, so a signature longer than 7 bytes, or of an odd number of digits,
  /// never matches.
  int Identify(const std::filesystem::path& file, bool internal_zip) const;

  /// The command template of definition `number` (1-based) for `operation`; empty for
  /// an unknown number, an unset command, or freshen.
  const std::string& Command(int number, ArchiveOperation operation) const;

  /// Definition `number` (1-based), or nullptr.
  const ArchiverDef* Definition(int number) const;
  int count() const { return static_cast<int>(defs_.size()); }
  const std::vector<ArchiverDef>& definitions() const { return defs_; }

  /// Frees every definition.
  void Release() { defs_.clear(); }

 private:
  std::vector<ArchiverDef> defs_;
};

}  // namespace poread::intake
