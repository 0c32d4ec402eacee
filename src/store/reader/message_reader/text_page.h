#pragma once
// The page of message text: the rows from FirstTextRow to LastTextRow show the
// decoded lines from the page's top line on, one line a row (one row fewer in ANSI mode);
// kludge lines are left out when "Skip Mail Kludge Lines" is on, and dot-command lines go
// to the scripted-window facility instead of the screen. Quoted lines, kludge lines, ANSI
// and "@" colour codes each have their colour or their drawing; keywords are highlighted.
// The cursor stays on a text row; with speech on, the page can be read aloud, through the
// talking quoter when it is on.
//
// Rows and columns are 1-based; line numbers are 0-based indexes into the state's lines.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/kit/keys.h"
#include "store/reader/message_reader.h"
#include "store/reader/quoting.h"

namespace poread::store {

struct ReaderState;

/// What the page shows and where the cursor stands.
struct TextPage {
  std::size_t top = 0;        ///< the first line of the page
  std::size_t next_line = 0;  ///< the first line after the page
  /// The line drawn on each text row, from the first text row down.
  std::vector<std::optional<std::size_t>> row_lines;
  int cursor_row = kReaderFirstTextRow;
  int cursor_col = 1;
  /// Reads quoted blocks aloud; started again for every message.
  TalkingQuoter quoter;
};

/// A kludge line: it holds a ^A byte.
bool IsKludgeLine(std::string_view line);

/// Whether line `line` takes a row (kludge lines may be skipped).
bool LineShown(const ReaderState& r, std::size_t line);

/// Draws the page from `r.page.top`, speaking its lines with `speak`. Returns the key that
/// stopped the talking quoter, if one did.
std::optional<platform::Key> DrawPage(ReaderState& r, bool speak);
/// Shows the page from line `top` (unspoken) and puts the cursor back.
void ShowPageFrom(ReaderState& r, std::size_t top);
/// Puts the screen cursor on the page's cursor.
void PlaceCursor(ReaderState& r);

/// True when no shown line follows the page.
bool AtEnd(const ReaderState& r);
/// Shows the page before this one; false (nothing changes) at the top.
bool PreviousPage(ReaderState& r);
/// The line on the cursor's row, if the row shows one.
std::optional<std::size_t> LineAtCursor(const ReaderState& r);

/// Up and Down: the cursor moves a row, or the page scrolls a line at its edge; at the
/// text's start or end the bell rings. With speech and the talking cursor the line the
/// cursor reaches is spoken.
void CursorUp(ReaderState& r);
void CursorDown(ReaderState& r);

}  // namespace poread::store
