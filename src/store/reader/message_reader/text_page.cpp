/*
 * Draws one page of the message text and moves through it by page or by line. DrawPage walks the
 * decoded lines from the page's top and records which line landed on each row and where the
 * following page starts; the end-of-text and cursor lookups read that record, so they describe the
 * last page drawn. Paging and scrolling choose a new top and redraw through ShowPageFrom, which
 * leaves a key that stopped the talking quoter in the shared state for the key loop.
 */
#include "store/reader/message_reader/text_page.h"

#include <algorithm>
#include <string>

#include "platform/text/text.h"
#include "store/reader/message_reader/header_rows.h"
#include "store/reader/message_reader/reader_state.h"

namespace poread::store {
namespace {

namespace pf = platform;
using pf::Key;

constexpr int kLineWidth = pf::kScreenCols;

// Looks at the first five characters, the same window TalkingQuoter::Line uses; a ">" further in
// leaves the line in the text colour.
bool IsQuoteLine(std::string_view line) {
  return line.substr(0, 5).find('>') != std::string_view::npos;
}

void DrawLine(ReaderState& r, int row, const std::string& line) {
  pf::Screen& screen = r.kit.screen();
  const ReaderColours& colours = r.env.colours;
  const pf::Attr colour = IsQuoteLine(line) ? colours.quote : colours.text;
  // The kludge test comes first, so the "@" codes of a kludge line are not interpreted. A line
  // with "@" but no colour_coded_line handler falls through to the plain drawing.
  if (IsKludgeLine(line)) {
    screen.Write(pf::ScreenPos{row, 1}, pf::Cut(line, kLineWidth), colours.kludge);
  } else if (line.find('@') != std::string::npos && r.env.drawing.colour_coded_line) {
    r.env.drawing.colour_coded_line(screen, pf::ScreenPos{row, 1}, line, colour);
  } else {
    screen.Write(pf::ScreenPos{row, 1}, pf::Cut(line, kLineWidth), colour);
  }
  HighlightKeywords(r, row, 1, kLineWidth);
}

// Speaks the talking quoter's events; a prompt waits for Enter, and any other key stops
// the quoter (false) and is kept in `stop`.
bool HandleQuoterEvents(ReaderState& r, const std::vector<QuoterEvent>& events,
                        std::optional<Key>& stop) {
  // Events behind a prompt that was not answered with Enter are dropped, though the quoter has
  // already counted their line.
  for (const QuoterEvent& event : events) {
    if (event.kind == QuoterEvent::Kind::kSpeak) {
      r.env.Speak(event.text);
      continue;
    }
    r.env.Speak(r.env.quoter_prompt);
    const Key key = r.kit.WaitKey();
    if (key != pf::kKeyEnter) {
      stop = key;
      return false;
    }
  }
  return true;
}

void SpeakCursorLine(ReaderState& r) {
  if (r.env.speech && r.env.talking_cursor) {
    // Rows below the end of the text have no line, and then nothing is spoken.
    if (const auto line = LineAtCursor(r)) r.env.Speak(r.lines[*line]);
  }
}

}  // namespace

bool IsKludgeLine(std::string_view line) {
  return line.find('\x01') != std::string_view::npos;
}

bool LineShown(const ReaderState& r, std::size_t line) {
  return !(IsKludgeLine(r.lines[line]) && r.env.config.Get(config::kSkipMailKludgeLines));
}

std::optional<Key> DrawPage(ReaderState& r, bool speak) {
  TextPage& page = r.page;
  pf::Painter p = r.Paint();
  if (!r.env.run.keep_script_windows) {
    p.Fill(pf::WindowPos{r.FirstTextRow(), 1}, r.LastTextRow() - r.FirstTextRow() + 1, kLineWidth,
           ' ', r.env.colours.text);
  }
  const int rows = r.PageRows();
  // Emptied before drawing, so that rows the text does not reach hold no line from the page
  // before.
  page.row_lines.assign(static_cast<std::size_t>(rows), std::nullopt);
  const bool scripts = !r.env.config.Get(config::kSkipMailDotCommands) && r.env.offer_script_line;
  const bool quoter = r.env.speech && r.env.run.talking_quoter;
  // In ANSI mode the page goes through the interpreter as a whole, so that its cursor
  // moves reach the rows around them; kludge lines are drawn plainly over their rows.
  const bool ansi = r.env.run.ansi && r.env.drawing.ansi_page;
  std::vector<std::string_view> ansi_lines;
  std::optional<Key> stop;
  std::size_t i = page.top;
  int row = 0;
  for (; row < rows && i < r.lines.size(); ++i) {
    const std::string& line = r.lines[i];
    if (scripts && r.env.offer_script_line(line)) continue;
    if (!LineShown(r, i)) continue;
    if (ansi) {
      // The empty entry stands in for the kludge line, so that entry k of `ansi_lines` and entry k
      // of `row_lines` stay the same row.
      ansi_lines.push_back(IsKludgeLine(line) ? std::string_view() : std::string_view(line));
    } else {
      DrawLine(r, r.FirstTextRow() + row, line);
    }
    page.row_lines[static_cast<std::size_t>(row)] = i;
    ++row;
    if (quoter) {
      if (!HandleQuoterEvents(r, page.quoter.Line(line, speak), stop)) {
        // The line already has its row, and the break skips the loop's own step; without this the
        // next page would start with the same line again.
        ++i;
        break;
      }
    } else if (speak) {
      r.env.Speak(line + " ");
    }
  }
  if (!ansi_lines.empty()) {
    const std::size_t first = *page.row_lines.front();
    const pf::Attr colour = IsQuoteLine(r.lines[first]) ? r.env.colours.quote : r.env.colours.text;
    r.env.drawing.ansi_page(
        r.kit.screen(),
        pf::ScreenRect{r.FirstTextRow(), 1, r.FirstTextRow() + rows - 1, kLineWidth}, ansi_lines,
        colour);
    for (int k = 0; k < static_cast<int>(ansi_lines.size()); ++k) {
      const std::string& line = r.lines[*page.row_lines[static_cast<std::size_t>(k)]];
      if (IsKludgeLine(line)) DrawLine(r, r.FirstTextRow() + k, line);
      HighlightKeywords(r, r.FirstTextRow() + k, 1, kLineWidth);
    }
  }
  page.next_line = i;
  if (page.cursor_row > r.FirstTextRow() + rows - 1) {
    page.cursor_row = r.FirstTextRow() + rows - 1;
  }
  return stop;
}

void ShowPageFrom(ReaderState& r, std::size_t top) {
  r.page.top = top;
  // Even with speaking off the page goes through the talking quoter when it is on, so
  // announcements are heard and a prompt can still hand back a key.
  r.pending_key = DrawPage(r, false);
  PlaceCursor(r);
}

void PlaceCursor(ReaderState& r) {
  r.kit.screen().SetCursor(pf::ScreenPos{r.page.cursor_row, r.page.cursor_col});
}

bool AtEnd(const ReaderState& r) {
  // Hidden kludge lines after the page do not count, so a message that ends in them is at its end
  // as soon as its last shown line is drawn.
  for (std::size_t i = r.page.next_line; i < r.lines.size(); ++i) {
    if (LineShown(r, i)) return false;
  }
  return true;
}

bool PreviousPage(ReaderState& r) {
  if (r.page.top == 0) return false;
  std::size_t top = r.page.top;
  int counted = 0;
  // Counts back only lines that take a row. From top 40 with 20 rows and two hidden lines on the
  // way, the new top is 18: 22 lines back, 20 of them shown.
  while (top > 0 && counted < r.PageRows()) {
    --top;
    if (LineShown(r, top)) ++counted;
  }
  if (counted == 0) return false;
  ShowPageFrom(r, top);
  return true;
}

std::optional<std::size_t> LineAtCursor(const ReaderState& r) {
  const int index = r.page.cursor_row - r.FirstTextRow();
  // Before the first draw `row_lines` is empty and every row gives nothing.
  if (index < 0 || index >= static_cast<int>(r.page.row_lines.size())) return std::nullopt;
  return r.page.row_lines[static_cast<std::size_t>(index)];
}

void CursorUp(ReaderState& r) {
  if (r.page.cursor_row > r.FirstTextRow()) {
    --r.page.cursor_row;
  } else {
    std::size_t top = r.page.top;
    while (top > 0 && !LineShown(r, top - 1)) --top;
    if (top == 0) {
      r.env.Bell();
      return;
    }
    ShowPageFrom(r, top - 1);
  }
  SpeakCursorLine(r);
}

void CursorDown(ReaderState& r) {
  const int last_row = r.FirstTextRow() + r.PageRows() - 1;
  if (r.page.cursor_row < last_row) {
    ++r.page.cursor_row;
  } else if (!AtEnd(r)) {
    // AtEnd has just found a shown line below, so the search for a new top stops before the end of
    // the text.
    std::size_t top = r.page.top + 1;
    while (top < r.lines.size() && !LineShown(r, top)) ++top;
    ShowPageFrom(r, top);
  } else {
    r.env.Bell();
    return;
  }
  SpeakCursorLine(r);
}

}  // namespace poread::store
