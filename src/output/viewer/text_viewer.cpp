/*
 * Shows a list of text lines full screen and lets the user page, scroll, file or print them until
 * a closing key is pressed. ViewFile loads the lines and passes them to ViewLines, which runs one
 * Viewer; ShowNewFiles first picks the list to load. Run saves the screen and the ANSI flags,
 * draws the title, bar and first page, stays in Loop, then puts everything back. Each page is
 * drawn afresh by a short-lived AnsiWriter over the context's shared AnsiState, and top_ and
 * cursor_row_ together say which line the cursor is on.
 */
#include "output/viewer/text_viewer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/kit/notice.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "session/services/text_ids.h"

namespace poread::output {
namespace {

using platform::Key;
using platform::ScreenPos;
using platform::WindowPos;

constexpr std::size_t kMaxTextLine = 255;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr int kAnsiNoticeSeconds = 30;
constexpr int kNoListSeconds = 10;

// One clickable item of the bar.
struct BarItem {
  int text_id;
  Key key;
};
constexpr BarItem kBarItems[] = {
    {session::text::kViewerBarPgDn, platform::kKeyPgDn},
    {session::text::kViewerBarPgUp, platform::kKeyPgUp},
    {session::text::kViewerBarDown, platform::kKeyDown},
    {session::text::kViewerBarUp, platform::kKeyUp},
    {session::text::kViewerBarExit, platform::kKeyEsc},
};
constexpr BarItem kNextItem{session::text::kViewerBarNext, platform::kKeyGreyPlus};

// Where an item landed on the bar.
struct BarSpan {
  int first_col;
  int last_col;
  Key key;
};

// One view from opening to closing. The lines are held by reference and must outlive Run, while
// the name and title are copied.
class Viewer {
 public:
  Viewer(ViewerContext& context, std::string_view name, const std::vector<std::string>& lines,
         std::string_view title, bool offer_next)
      : c_(context),
        screen_(context.kit.screen()),
        name_(name),
        lines_(lines),
        title_(title),
        offer_next_(offer_next) {}

  Key Run() {
    const platform::SavedRegion saved = screen_.SaveAll();
    const platform::CursorShape shape = screen_.Shape();
    const bool old_no_clear = c_.ansi.no_clear;
    const bool old_seen = c_.ansi.ansi_seen;
    if (c_.hold_status_line) c_.hold_status_line(true);
    // Without this a form feed or a clear command in one line would wipe the rows already drawn
    // above it on the page.
    c_.ansi.no_clear = true;
    // Starting from false makes the flag tell what this view has drawn, which the P key asks about
    // before printing.
    c_.ansi.ansi_seen = false;
    Key result = platform::kKeyEsc;
    {
      const Attr text = c_.colours.Get(config::kViewerTextColour);
      platform::ScopedWindow window(
          c_.kit.windows(), platform::ScreenRect{2, 1, screen_.Rows() - 1, platform::kScreenCols},
          platform::kWinClear | platform::kWinSaveBeneath,
          platform::WindowColors{text, text, text});
      DrawTitle();
      DrawBar();
      DrawPage(c_.speak_first_page);
      screen_.SetCursorShape(platform::CursorShape::kUnderline);
      result = Loop();
    }
    // The inner block has ended by now, so the window is closed before the whole screen is put
    // back over it.
    screen_.Restore(saved);
    screen_.SetCursorShape(shape);
    c_.ansi.no_clear = old_no_clear;
    c_.ansi.ansi_seen = old_seen;
    if (c_.hold_status_line) c_.hold_status_line(false);
    return result;
  }

 private:
  // The title and the bar take two rows, so a 25-row screen shows 23 lines. The minimum of 1 keeps
  // page steps moving on a very small screen.
  int PageRows() const { return std::max(1, screen_.Rows() - 2); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // With 60 lines and 23 rows, page steps go to 0, 23 and 46, and 46 + 23 >= 60 makes the last one
  // the end. Line steps with Down stop earlier, at 37.
  bool AtLastPage() const { return top_ + PageRows() >= Count(); }

  void DrawTitle() {
    const Attr attr = c_.colours.Get(config::kViewerTitleColour);
    std::string row(platform::kScreenCols, ' ');
    const std::string head = " VIEWER: " + name_;
    row.replace(0, std::min(head.size(), row.size()), head.substr(0, row.size()));
    if (!title_.empty()) {
      const std::size_t centred = (row.size() - std::min(title_.size(), row.size())) / 2;
      // The title is centred unless the file's name reaches that far, and then it starts after a
      // gap of two. On 80 columns a 17-character title starts at offset 31. When the name leaves
      // no room, the title is left out.
      const std::size_t at = std::max(centred, head.size() + 2);
      if (at < row.size()) row.replace(at, std::min(title_.size(), row.size() - at), title_);
    }
    screen_.Write(ScreenPos{1, 1}, row, attr);
  }

  void DrawBar() {
    const int row = screen_.Rows();
    screen_.Fill(platform::ScreenRect{row, 1, row, platform::kScreenCols}, ' ',
                 c_.colours.Get(config::kViewerBarColour));
    const Attr item_attr = c_.colours.Get(config::kViewerBarItemColour);
    int col = 2;
    auto add = [&](const BarItem& item) {
      const std::string& text = c_.texts.Fetch(item.text_id);
      if (text.empty() || col > platform::kScreenCols) return;
      const std::string shown = " " + text + " ";
      screen_.Write(ScreenPos{row, col}, shown, item_attr);
      const int last = std::min(col + static_cast<int>(shown.size()) - 1, platform::kScreenCols);
      // Spans are only added, never cleared, so the bar is to be drawn once per Viewer. An item
      // without text is skipped above and gets no span, so it cannot be clicked.
      spans_.push_back(BarSpan{col, last, item.key});
      // Two blank columns separate the items: a four-letter text with its two spaces fills columns
      // 2-7, and the next item starts at 10.
      col = last + 3;
    };
    for (const BarItem& item : kBarItems) add(item);
    if (offer_next_) add(kNextItem);
  }

  void DrawPage(bool speak) {
    const Attr text = c_.colours.Get(config::kViewerTextColour);
    AnsiWriterOptions options;
    // Each file line owns one screen row, so a long line must stop at the edge and not push the
    // following ones down.
    options.wrap = false;
    options.bell = [this] { c_.Bell(); };
    AnsiWriter writer(screen_,
                      platform::ScreenRect{2, 1, screen_.Rows() - 1, platform::kScreenCols},
                      c_.ansi, options);
    // The state may hold a sequence left open at the end of the page drawn before, which would
    // swallow the first characters of this one. Within a page nothing is reset, so colours and an
    // open sequence run on from line to line.
    c_.ansi.in_sequence = false;
    c_.ansi.params.clear();
    writer.SetColour(text);
    screen_.Fill(writer.Area(), ' ', text);
    for (int r = 1; r <= PageRows() && top_ + r - 1 < Count(); ++r) {
      const std::string& line = lines_[static_cast<std::size_t>(top_ + r - 1)];
      // Every line is placed by its own row, which also undoes cursor movements made by sequences
      // in the line before.
      writer.SetCursor(WindowPos{r, 1});
      writer.ColourCodedText(line, text);
      if (speak) c_.Speak(PlainText(line));
    }
    PlaceCursor();
  }

  // The title takes screen row 1, so text row 1 is screen row 2.
  void PlaceCursor() { screen_.SetCursor(ScreenPos{cursor_row_ + 1, cursor_col_}); }

  void SpeakCursorLine() {
    if (!c_.talking_cursor) return;
    const int index = top_ + cursor_row_ - 1;
    // Page steps leave cursor_row_ alone, so on a short last page the cursor can stand below the
    // text, where there is no line to speak.
    if (index < Count()) c_.Speak(PlainText(lines_[static_cast<std::size_t>(index)]));
  }

  // The key of the bar item under a left click, or kKeyNone.
  Key Clicked() const {
    const ScreenPos pos = c_.kit.mouse().pos;
    if (pos.row != screen_.Rows()) return platform::kKeyNone;
    for (const BarSpan& span : spans_) {
      if (pos.col >= span.first_col && pos.col <= span.last_col) return span.key;
    }
    return platform::kKeyNone;
  }

  Key Loop() {
    while (true) {
      Key key = c_.kit.WaitKey();
      // A click is turned into its item's key before the tests below, so clicking PgDn at the end
      // counts towards the closing bells like the key itself. A click beside the items becomes
      // kKeyNone.
      if (key == platform::kKeyMouseLeft) key = Clicked();
      if (key == platform::CharKey('+')) key = platform::kKeyGreyPlus;
      if (key == platform::CharKey('-')) key = platform::kKeyGreyMinus;
      // Only an unbroken run of Enter and PgDn may close the view, so other keys start the count
      // again.
      if (key != platform::kKeyEnter && key != platform::kKeyPgDn) end_bells_ = 0;
      switch (key) {
        case platform::kKeyEsc:
        case platform::kKeyGreyMinus:
        case platform::kKeyGreyPlus:
          // Grey "+" ends the view even when no next item is on the bar; what to do with it is
          // left to the caller.
          return key;
        case platform::kKeyEnter:
        case platform::kKeyPgDn:
          if (!AtLastPage()) {
            top_ += PageRows();
            DrawPage(false);
          } else {
            c_.Bell();
            // The first two presses at the end only sound the bell and the third returns, as if
            // the user had asked for the next text.
            if (++end_bells_ >= kEndBellsToLeave) return platform::kKeyGreyPlus;
          }
          break;
        case platform::kKeyPgUp:
          if (top_ > 0) {
            // Line scrolling can leave top_ between page starts: from 10 with 23 rows the step
            // would reach -13, so it stops at 0.
            top_ = std::max(0, top_ - PageRows());
            DrawPage(false);
          } else {
            c_.Bell();
          }
          break;
        case platform::kKeyHome:
          top_ = 0;
          cursor_row_ = 1;
          DrawPage(false);
          break;
        case platform::kKeyUp:
          if (cursor_row_ > 1) {
            --cursor_row_;
            PlaceCursor();
          } else if (top_ > 0) {
            --top_;
            DrawPage(false);
          }
          // This runs even when nothing could move, so Up on the first line speaks that line
          // again.
          SpeakCursorLine();
          break;
        case platform::kKeyDown:
          // top_ + cursor_row_ is the 0-based index of the line below the cursor, so the cursor
          // does not step past the last line. With 10 lines it stays on row 10.
          if (cursor_row_ < PageRows() && top_ + cursor_row_ < Count()) {
            ++cursor_row_;
            PlaceCursor();
          } else if (!AtLastPage()) {
            ++top_;
            DrawPage(false);
          }
          SpeakCursorLine();
          break;
        case platform::kKeyLeft:
          cursor_col_ = cursor_col_ == 1 ? platform::kScreenCols : cursor_col_ - 1;
          PlaceCursor();
          break;
        case platform::kKeyRight:
          cursor_col_ = cursor_col_ == platform::kScreenCols ? 1 : cursor_col_ + 1;
          PlaceCursor();
          break;
        case platform::kKeyF1:
          if (c_.help) c_.help(kViewerHelpTopic);
          break;
        default:
          HandleLetter(platform::KeyChar(key), key);
          break;
      }
    }
  }

  void HandleLetter(std::uint8_t ch, Key key) {
    // Any key Loop has no case for arrives here, so those that are not characters must be dropped
    // before the letter is compared.
    if (!platform::IsCharKey(key)) return;
    if (ch == 'S' || ch == 's') {
      if (c_.file_text) {
        c_.file_text(lines_);
      } else {
        c_.Bell();
      }
    } else if (ch == 'P' || ch == 'p') {
      // Tested first so that the ANSI notice is not shown when there is nothing to print with.
      if (!c_.print_text) {
        c_.Bell();
        return;
      }
      if (c_.ansi.ansi_seen) {
        platform::TimedNotice(c_.kit, c_.texts.Fetch(session::text::kAnsiPrintNotice),
                              kAnsiNoticeSeconds);
      }
      c_.print_text(lines_);
    }
  }

  ViewerContext& c_;
  platform::Screen& screen_;
  std::string name_;
  const std::vector<std::string>& lines_;
  std::string title_;
  bool offer_next_;
  std::vector<BarSpan> spans_;
  int top_ = 0;         // 0-based index of the line on the first text row
  int cursor_row_ = 1;  // 1-based text row
  int cursor_col_ = 1;
  int end_bells_ = 0;
};

}  // namespace

void ViewerContext::Bell() const {
  if (bell) {
    bell();
  } else {
    kit.screen().Bell();
  }
}

void ViewerContext::Speak(std::string_view text) const {
  if (speak) speak(text);
}

std::optional<std::vector<std::string>> LoadTextLines(const std::filesystem::path& file) {
  const std::optional<std::filesystem::path> found = platform::ResolveNoCase(file);
  if (!found || !platform::FileExists(*found)) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::nullopt;
  // The file is opened in binary mode so that CR and Ctrl-Z arrive unchanged for the loop below.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::string line;
  bool open_line = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (static_cast<std::uint8_t>(c) == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      // The LF of a CR LF pair is skipped so that it does not add an empty line. Two CRs in a row
      // do give an empty line between them.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      open_line = false;
      continue;
    }
    open_line = true;
    // Characters past the limit are dropped up to the line's end, not carried into a new line.
    if (line.size() < kMaxTextLine) line.push_back(c);
  }
  // Keeps a last line that has no line end: "A", CR LF, "B" gives two lines, while "A", CR LF
  // gives one. An empty file gives an empty list, which is not the same as nullopt.
  if (open_line) lines.push_back(std::move(line));
  return lines;
}

Key ViewLines(ViewerContext& context, std::string_view name, const std::vector<std::string>& lines,
              std::string_view title, bool offer_next) {
  return Viewer(context, name, lines, title, offer_next).Run();
}

Key ViewFile(ViewerContext& context, const std::filesystem::path& file, std::string_view title,
             bool offer_next) {
  const std::optional<std::vector<std::string>> lines = LoadTextLines(file);
  if (!lines) return platform::kKeyEsc;
  // The title row shows the name as the caller spelled it, which may differ in letter case from
  // the file that was found.
  return ViewLines(context, file.filename().string(), *lines, title, offer_next);
}

std::optional<std::filesystem::path> FindNewFilesList(const std::filesystem::path& dir) {
  for (const char* name : {"NEWFILES.TXT", "NEWFILES.DAT", "NEWFILES.BW"}) {
    std::optional<std::filesystem::path> found = platform::FindNoCase(dir, name);
    // A name that is matched but fails FileExists does not end the search; the next name is tried.
    if (found && platform::FileExists(*found)) return found;
  }
  return std::nullopt;
}

bool ShowNewFiles(ViewerContext& context, const std::filesystem::path& dir) {
  const std::optional<std::filesystem::path> list = FindNewFilesList(dir);
  if (!list) {
    platform::TimedNotice(context.kit, context.texts.Fetch(session::text::kNoNewFilesList),
                          kNoListSeconds);
    return false;
  }
  // No next text is offered and the closing key is dropped, so the caller learns only that a list
  // was found.
  ViewFile(context, *list, kNewFilesTitle, false);
  return true;
}

}  // namespace poread::output
