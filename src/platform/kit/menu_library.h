#pragma once
// The menu library CPMENU.LIB: named menus in a plain-text file.
//
// The file starts with the signature line "TPROMENULIB2"; the rest is one directive per
// line (keywords in any case, leading blanks ignored, lines starting with ";" and blank
// lines skipped, CR LF accepted):
//
//   MENU name BAR|BOX [row col]   starts a named menu (name: one word, any case matches)
//   TITLE text                    title of the menu being defined (shown on a box frame)
//   ITEM label | key | help [| command text]
//                                 an entry; "~" marks the hot letter, "~~" is a tilde;
//                                 key: 32-bit command key (decimal or 0x hex), 0 only for
//                                 an entry that opens a pull-down; help: 0..65535; the
//                                 command text is the rest of the line, "|" included
//   SEPARATOR                     a divider line
//   SUBMENU BAR|BOX [row col]     gives the entry just above a pull-down, filled by the
//                                 directives that follow up to its END
//   END                           ends the innermost open MENU or SUBMENU
//
// row and col are 1-based screen positions of the menu's top-left corner; left out or 0,
// a top BOX is centred, a top BAR goes to row 1, and a pull-down opens under its bar
// entry or beside its box entry. A top BAR has no frame and reaches the right edge of
// the screen; every other menu is framed. Reading never crashes on bad input: the first
// fault is returned with its 1-based line number.
//
// The shipped library holds the menus named below; their command keys are documented in
// the file's own comment block.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/menu.h"

namespace poread::platform {

inline constexpr std::string_view kMenuLibrarySignature = "TPROMENULIB2";

// Names of the menus the program loads from the library.
inline constexpr std::string_view kDesktopMenuName = "100";                  ///< the desktop bar
inline constexpr std::string_view kReplyActionMenuName = "REPLYACTION";      ///< after editing
inline constexpr std::string_view kKillMenuName = "KILLMARKS";               ///< reader Alt-K
inline constexpr std::string_view kTagMenuName = "TAGS";                     ///< reader Alt-T
inline constexpr std::string_view kPacketOptionsMenuName = "PACKETOPTIONS";  ///< chooser

// Limits that keep every library menu on an 80 x 25 screen.
inline constexpr std::size_t kMaxMenuLabel = 60;     ///< characters of a shown label
inline constexpr std::size_t kMaxBoxEntries = 21;    ///< entries of one box, dividers included
inline constexpr std::size_t kMaxBarWidth = 78;      ///< columns inside a bar's frame
inline constexpr int kMaxMenuDepth = 4;              ///< menus nested in one another
inline constexpr std::size_t kMaxCommandText = 255;  ///< characters of attached text

/// Where reading a library went wrong. `line` is 1-based, 0 for the file as a whole.
struct MenuLibraryError {
  std::string source;  ///< the file name as given (or the name passed to the parser)
  int line = 0;
  std::string message;  ///< one sentence, no line number

  /// "CPMENU.LIB line 12: ..." or "CPMENU.LIB: ..." for the screen and the log.
  std::string Text() const;
};

/// Every menu of a library, in file order.
struct MenuLibrary {
  std::vector<Menu> menus;

  /// The menu called `name` (compared without regard to case), or null.
  const Menu* Find(std::string_view name) const;
};

/// Result of reading a whole library: `ok` with the menus, or the first error.
struct MenuLibraryResult {
  bool ok = false;
  MenuLibrary library;
  MenuLibraryError error;
};

/// Result of loading one named menu: `ok` with a copy of the menu, or the error.
struct MenuLoadResult {
  bool ok = false;
  Menu menu;
  MenuLibraryError error;
};

/// Reads a library from its text. `source` names it in error texts.
MenuLibraryResult ParseMenuLibrary(std::string_view text, std::string_view source);
/// Reads a library file. A file that cannot be read is an error with line 0.
MenuLibraryResult ReadMenuLibrary(const std::filesystem::path& file);
/// Loads menu `name` from a library file; a library without that menu is an error too
/// ("menu ... is not in the library").
MenuLoadResult LoadMenu(const std::filesystem::path& file, std::string_view name);

}  // namespace poread::platform
