#pragma once
// Pick-list files: small text files of choices named in settings and fields with a
// leading "@" ("@SIGN.LIS"), and the one reader that shows them.
//
// File format (default extension LIS): one entry per line; a line is read up to 80
// characters and the rest of a longer line is passed over. Empty lines and lines
// starting with ";" are ignored. A line starting with "%" is a directive: its name is
// the text up to the first blank or "=" (upper-cased, at most 20 characters), its value
// the rest of the line after that one separator. Directives apply in file order, a later
// one overriding an earlier one of its kind; unknown names are ignored:
//   %TITLE text      the window title (80 at most), in place of the caller's
//   %HELP1 text      first help line shown with the list
//   %HELP2 text      second help line
//   %ALTLIST         a chosen entry "@NAME ..." opens list NAME next (chaining)
//   %MENUPOS r c n   window row (5), column (1) and visible entries (15); blanks or
//                    commas between; a missing or 0 value keeps the default
//   %LIST            the list is shown even when an earlier %ITEM made it automatic
//   %EXTRACT c       the chosen text is cut before its extraction character c (default
//                    "-") and trimmed: the first c after a blank, else the first c, so
//                    "1:2/3 : Net host" gives "1:2/3" and "Jean-Paul Roe - sysop" keeps
//                    the hyphen of the name
//   %ITEM RANDOM     the bar starts on an entry chosen at random
//   %ITEM n          n not 0: no list is shown, the entry under the bar is taken;
//                    0: shown again
// Every other line is an entry; the caller's transform (macro expansion for reply
// header, signature and tagline lists) runs on it as it is read.
//
// A list name without "@" is a file pattern instead: its entries are the names of the
// matching files (no directories), and the chosen entry is the full path.
//
// Entry numbers are 1-based, as the user sees them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/pick_list.h"
#include "session/services/program_files.h"

namespace poread::config {

// PickFromList results besides a chosen entry's number.
inline constexpr int kPickNoEntries = 0;    ///< the list had no entries (no message shown)
inline constexpr int kPickEmptyName = -3;   ///< the list name was empty
inline constexpr int kPickBareAt = -4;      ///< the list name was "@" alone
inline constexpr int kPickCannotOpen = -5;  ///< the file cannot be opened, or a chained
                                            ///< name found no list
inline constexpr int kPickNoMatch = -6;     ///< no file matches the pattern (or the one-shot
                                            ///< tagline pattern)
inline constexpr int kPickLeft = 0x7FFF;    ///< the user left the list without choosing

/// Longest line read from a list file.
inline constexpr std::size_t kPickLineLimit = 80;

/// The directives of one list file.
struct PickListSettings {
  std::string title;  ///< empty: the caller's title
  std::string help1, help2;
  bool alt_list = false;
  int row = 5;
  int col = 1;
  int lines = 15;
  bool automatic = false;  ///< %ITEM n (n not 0), undone by %ITEM 0 and %LIST
  bool random = false;     ///< %ITEM RANDOM
  bool extract = false;
  char extract_char = '-';
  friend bool operator==(const PickListSettings&, const PickListSettings&) = default;
};

/// What a list file holds.
struct PickListContents {
  PickListSettings settings;
  std::vector<std::string> entries;
};

/// Runs on every entry as it is read.
using EntryTransform = std::function<std::string(std::string_view entry)>;

/// The settings and entries of a list file's text (lines end in LF or CR LF; a Ctrl-Z
/// ends the text).
PickListContents ParsePickList(std::string_view text, const EntryTransform& transform = {});

/// `entry` cut before its extraction character (see %EXTRACT) and trimmed; the whole
/// entry trimmed when it holds none.
std::string CutAtExtraction(std::string_view entry, char extract_char);
/// The chosen text of an entry: with extraction on, CutAtExtraction; otherwise the entry.
std::string ExtractEntry(const PickListSettings& settings, std::string_view entry);

/// What the list reader needs. `random(n)` gives a number from 1 to n (empty: the
/// system's random source).
struct PickListEnv {
  platform::Kit& kit;
  platform::PickColours colours;
  session::ProgramFileContext files;
  std::function<std::uint32_t(std::uint32_t count)> random;
};

/// `name` with the default extension LIS, searched along the program search path (a
/// leading "@" is kept). Empty when nothing is found and no system path is set.
std::string LocateListFile(const session::ProgramFileContext& files, std::string_view name);

/// Shows or evaluates one list. `list_name` is "@" + path (a list file; the path as
/// found, see LocateListFile) or a file pattern; it holds the last list's name when
/// chaining moved on. Returns the number of the chosen entry with its text in `chosen`,
/// or one of the kPick* results (chosen then empty).
///
/// A list file whose base name starts with "JH" and whose extension is "REP" is a
/// one-shot tagline pattern: the first matching file is read and deleted once an entry
/// was taken from it (not when the user left the list). With %ALTLIST a chosen text
/// starting with "@" and holding no other "@" in its characters 2 to 5 names the next
/// list: the text up to the extraction character, trimmed, with the default extension
/// LIS, searched along the program search path; that list is then shown (its own
/// %ITEM may make it automatic again).
int PickFromList(PickListEnv& env, std::string_view title, std::string& list_name,
                 std::string& chosen, const EntryTransform& transform = {});

/// A setting or field that is either a pick list or literal text: `spec` starting with
/// "@" names a list file (LocateListFile, then PickFromList); anything else is the result
/// itself. When the list file is missing or unreadable, `not_found_text` with its "%s"
/// replaced by the name is shown for up to 10 seconds. Nothing chosen (or nothing found)
/// gives an empty result.
std::string PickOrLiteral(PickListEnv& env, std::string_view spec, std::string_view title,
                          std::string_view not_found_text, const EntryTransform& transform = {});

/// The F2 list of an entry field: `field_text` is "@" + a list name (the field shows it);
/// the name gets the default extension LIS and is searched along the program search path,
/// or with `in_system_path` only in the "Pondra System Path" directory. Returns the chosen
/// entry, or `previous_text` when the user left the list or the list could not be read
/// (then `not_found_text`, with "%s" for the name, is shown for up to 10 seconds; empty:
/// no notice).
std::string PickForField(PickListEnv& env, std::string_view field_text,
                         std::string_view previous_text, std::string_view title,
                         std::string_view not_found_text, bool in_system_path = false);

}  // namespace poread::config
