/*
 * Lays out help topics as wrapped display lines, runs the window that shows them, and turns open
 * errors and help indexes into codes, lines and topic numbers. Open checks and reads a file and
 * passes its text to OpenText, which replaces the current file only after a clean parse. Contents,
 * Search and Request all reach a topic through Show, which builds a HelpWindow for that one visit.
 * Inside the window each topic goes through Load, which lays it out, draws it and speaks it. The
 * window and its history point into the topics of the viewer's file, so that file must not be
 * replaced or closed while the window runs.
 */
#include "platform/kit/help_viewer.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"

namespace poread::platform {
namespace {

namespace fs = std::filesystem;

// The help window when speech is off: centred, this size at most.
constexpr int kWindowWidth = 72;
constexpr int kWindowHeight = 21;
// The key line on the bottom frame.
constexpr std::string_view kKeyLine = " Tab:link  Enter:go  Bksp:back  F1:topics  Esc:close ";
constexpr std::string_view kKeywordsSpoken = "Key words Available beginning with, ";

// A piece of a cross-reference on one display line (0-based line and column).
struct Piece {
  int line = 0;
  int col = 0;
  int len = 0;
};

// A cross-reference with the display pieces it was cut into. Wrapping can split it over several
// lines, so drawing, clicking and speaking go through the pieces, while the first piece decides
// where the view and the cursor go.
struct Link {
  std::uint16_t topic = 0;
  std::vector<Piece> pieces;
};

// A topic laid out for a given width: display lines and where its cross-references are.
struct Layout {
  std::vector<std::string> lines;
  std::vector<Link> links;
};

Layout LayOut(const HelpTopic& topic, int width) {
  Layout out;
  const std::size_t w = static_cast<std::size_t>(std::max(1, width));
  for (const HelpLine& line : topic.lines) {
    std::string chars;
    // Runs parallel to chars, one entry for each character: the index of its link in out.links, or
    // -1 for plain text. Both must grow by the same amount, because the spans index the two alike.
    std::vector<int> owner;
    for (const HelpSegment& s : line) {
      int id = -1;
      if (s.link != 0) {
        // Links are numbered in order of appearance, which is also the order in which Tab visits
        // them.
        out.links.push_back(Link{s.link, {}});
        id = static_cast<int>(out.links.size()) - 1;
      }
      chars += s.text;
      owner.insert(owner.end(), s.text.size(), id);
    }
    // Long lines wrap at the last blank that fits (or hard at the width).
    for (const TextSpan& span : WrapSpans(chars, w)) {
      const int line_no = static_cast<int>(out.lines.size());
      out.lines.push_back(chars.substr(span.start, span.length));
      for (std::size_t i = span.start; i < span.start + span.length; ++i) {
        if (owner[i] < 0) continue;
        std::vector<Piece>& pieces = out.links[static_cast<std::size_t>(owner[i])].pieces;
        const int col = static_cast<int>(i - span.start);
        // A new piece starts when the link has none yet, continues on another display line, or
        // does not join up with its last piece. Otherwise the last piece just grows by one
        // character.
        if (pieces.empty() || pieces.back().line != line_no ||
            pieces.back().col + pieces.back().len != col) {
          pieces.push_back(Piece{line_no, col, 0});
        }
        ++pieces.back().len;
      }
    }
  }
  return out;
}

// Centres a window using 1-based, inclusive corners, and leaves at least two screen rows free. For
// 72 by 21 on a screen of 80 columns and 25 rows this gives rows 3 to 23 and columns 5 to 76.
ScreenRect Centred(const Screen& screen, int width, int height) {
  height = std::min(height, screen.Rows() - 2);
  const int top = std::max(1, (screen.Rows() - height) / 2 + 1);
  const int left = std::max(1, (kScreenCols - width) / 2 + 1);
  return ScreenRect{top, left, top + height - 1, left + width - 1};
}

// The window that shows one topic after another until it is closed.
class HelpWindow {
 public:
  // Keeps references to the file and the speech procedure, so both must outlive the window; the
  // colours are copied. The layout cannot be built here, because it depends on the topic that Run
  // receives.
  HelpWindow(Kit& kit, const HelpFile& file, const HelpColours& colours, bool speech,
             const HelpSpeakProc& speak, std::function<bool(std::uint16_t&)> pick_topic)
      : kit_(kit),
        file_(file),
        colours_(colours),
        speech_(speech),
        speak_(speak),
        pick_topic_(std::move(pick_topic)),
        window_(
            kit.windows(),
            speech ? ScreenRect{1, 1, 24, 79} : Centred(kit.screen(), kWindowWidth, kWindowHeight),
            kWinFrame | kWinClear | kWinSaveBeneath,
            WindowColors{colours.text, colours.frame, colours.title}) {}

  void Run(const HelpTopic& first) {
    Load(first, 0, -1);
    for (;;) {
      const Key key = kit_.WaitKey();
      if (key == kKeyEsc || key == kKeyMouseRight) return;
      HandleKey(key);
    }
  }

 private:
  // What Backspace needs to restore a view: the topic, its first visible line and the selected
  // link (-1 for none).
  struct Place {
    const HelpTopic* topic;
    int top;
    int selected;
  };

  int Rows() { return window_->Rows(); }
  // Two columns fewer than the inside of the window, which leaves one blank column on each side.
  // Draw and LinkAt rely on this by starting the text in column 2.
  int TextWidth() { return std::max(1, window_->Cols() - 2); }
  // The largest allowed first line, which puts the last text line on the bottom row. It is 0 when
  // the topic fits: 30 lines in 19 rows give 11, and 10 lines give 0.
  int MaxTop() { return std::max(0, static_cast<int>(layout_.lines.size()) - Rows()); }

  // The layout must be replaced before top is clamped, since MaxTop counts its lines. The
  // selection is not checked: callers pass -1 or an index saved from the same topic, which has the
  // same links when laid out again.
  void Load(const HelpTopic& topic, int top, int selected) {
    topic_ = &topic;
    layout_ = LayOut(topic, TextWidth());
    top_ = std::clamp(top, 0, MaxTop());
    selected_ = selected;
    window_->SetTitle(" " + topic.title + " ");
    Draw();
    SpeakPage();
  }

  void Draw() {
    window_->Clear();
    Painter p = window_->Paint();
    const int rows = Rows();
    for (int r = 0; r < rows; ++r) {
      const int line = top_ + r;
      if (line >= static_cast<int>(layout_.lines.size())) break;
      p.Write(WindowPos{r + 1, 2}, layout_.lines[static_cast<std::size_t>(line)], colours_.text);
    }
    // The text is already written in the plain colour, so links only have their attributes changed
    // on top of it. Pieces outside the visible rows are skipped.
    for (std::size_t i = 0; i < layout_.links.size(); ++i) {
      const Attr attr = static_cast<int>(i) == selected_ ? colours_.selected : colours_.link;
      for (const Piece& piece : layout_.links[i].pieces) {
        if (piece.line < top_ || piece.line >= top_ + rows) continue;
        p.WriteAttr(WindowPos{piece.line - top_ + 1, piece.col + 2}, piece.len, attr);
      }
    }
    // The key line and the "more above / more below" marks on the frame.
    const ScreenRect outer = window_->Outer();
    Screen& screen = kit_.screen();
    std::string_view keys = kKeyLine;
    // The key line is left out when it would not fit between the corners of the frame. Its 53
    // characters in a window 72 wide start 9 columns right of the left edge.
    if (static_cast<int>(keys.size()) <= outer.Width() - 2) {
      const int col = outer.left + (outer.Width() - static_cast<int>(keys.size())) / 2;
      screen.Write(ScreenPos{outer.bottom, col}, keys, colours_.frame);
    }
    if (top_ > 0) screen.Put(ScreenPos{outer.top + 1, outer.right}, Cell{0x18, colours_.frame});
    if (top_ < MaxTop()) {
      screen.Put(ScreenPos{outer.bottom - 1, outer.right}, Cell{0x19, colours_.frame});
    }
    // Keep the cursor on the selected cross-reference, where a screen reader looks.
    if (selected_ >= 0 && !layout_.links[static_cast<std::size_t>(selected_)].pieces.empty()) {
      const Piece& first = layout_.links[static_cast<std::size_t>(selected_)].pieces.front();
      window_->SetCursor(WindowPos{first.line - top_ + 1, first.col + 2});
      screen.SetCursorShape(speech_ ? CursorShape::kUnderline : CursorShape::kHidden);
    } else {
      window_->SetCursor(WindowPos{1, 1});
      screen.SetCursorShape(CursorShape::kHidden);
    }
  }

  void SpeakPage() {
    if (!speech_ || !speak_) return;
    for (int r = 0; r < Rows(); ++r) {
      const int line = top_ + r;
      if (line >= static_cast<int>(layout_.lines.size())) break;
      std::string text(TrimBlanks(layout_.lines[static_cast<std::size_t>(line)]));
      if (!text.empty()) speak_(text);
    }
    // These words come from the whole topic, not just the page in view, and the closing sentence
    // is spoken even when the topic has no links.
    std::string words;
    for (const std::string& w : topic_->LinkWords()) {
      if (!words.empty()) words += ", ";
      words += w;
    }
    speak_(std::string(kKeywordsSpoken) + words);
  }

  void ScrollTo(int top, bool speak) {
    top = std::clamp(top, 0, MaxTop());
    if (top == top_) {
      kit_.screen().Bell();
      return;
    }
    top_ = top;
    Draw();
    if (speak) SpeakPage();
  }

  // Moves the selection by +1 or -1 and brings the first piece of the link into view. Only the
  // link's words are spoken afterwards, not the page.
  void Select(int direction) {
    const int n = static_cast<int>(layout_.links.size());
    if (n == 0) {
      kit_.screen().Bell();
      return;
    }
    if (selected_ < 0) {
      // Start from the first cross-reference on (or after) the page in view.
      selected_ = direction > 0 ? 0 : n - 1;
      for (int i = 0; i < n; ++i) {
        const int k = direction > 0 ? i : n - 1 - i;
        const int line = layout_.links[static_cast<std::size_t>(k)].pieces.front().line;
        if (direction > 0 ? line >= top_ : line < top_ + Rows()) {
          selected_ = k;
          break;
        }
      }
    } else {
      // Adding n before the second remainder keeps the result from going negative: with three
      // links, going back from 0 gives (-1 + 3) % 3 = 2.
      selected_ = ((selected_ + direction) % n + n) % n;
    }
    const Link& link = layout_.links[static_cast<std::size_t>(selected_)];
    const int line = link.pieces.front().line;
    if (line < top_) top_ = line;
    if (line >= top_ + Rows()) top_ = std::min(MaxTop(), line - Rows() + 1);
    Draw();
    if (speech_ && speak_) {
      std::string word;
      // Joins the pieces of a wrapped link with a blank, so that words split between two lines are
      // not spoken as one.
      for (const Piece& piece : link.pieces) {
        if (!word.empty()) word += " ";
        word += layout_.lines[static_cast<std::size_t>(piece.line)].substr(
            static_cast<std::size_t>(piece.col), static_cast<std::size_t>(piece.len));
      }
      speak_(word);
    }
  }

  void Follow(std::uint16_t number) {
    const HelpTopic* next = file_.Find(number);
    if (next == nullptr) {
      kit_.screen().Bell();
      return;
    }
    // The present place must be saved before Load overwrites topic_, top_ and selected_. An
    // unknown topic has already returned above, so it adds nothing to the history.
    history_.push_back(Place{topic_, top_, selected_});
    Load(*next, 0, -1);
  }

  // The cross-reference under a screen position, or -1.
  int LinkAt(ScreenPos pos) {
    const ScreenRect inner = window_->Inner();
    for (std::size_t i = 0; i < layout_.links.size(); ++i) {
      for (const Piece& piece : layout_.links[i].pieces) {
        const int row = inner.top + piece.line - top_;
        const int col = inner.left + 1 + piece.col;
        if (piece.line >= top_ && pos.row == row && pos.col >= col && pos.col < col + piece.len) {
          return static_cast<int>(i);
        }
      }
    }
    return -1;
  }

  void HandleKey(Key key) {
    switch (key) {
      case kKeyUp:
      case kKeyWheelUp:
        ScrollTo(top_ - 1, false);
        return;
      case kKeyDown:
      case kKeyWheelDown:
        ScrollTo(top_ + 1, false);
        return;
      case kKeyPgUp:
        ScrollTo(top_ - Rows(), true);
        return;
      case kKeyPgDn:
        ScrollTo(top_ + Rows(), true);
        return;
      case kKeyHome:
      case kKeyCtrlPgUp:
        ScrollTo(0, true);
        return;
      case kKeyEnd:
      case kKeyCtrlPgDn:
        ScrollTo(MaxTop(), true);
        return;
      case kKeyTab:
        Select(1);
        return;
      case kKeyShiftTab:
        Select(-1);
        return;
      case kKeyEnter:
        if (selected_ < 0) {
          kit_.screen().Bell();
        } else {
          Follow(layout_.links[static_cast<std::size_t>(selected_)].topic);
        }
        return;
      case kKeyBackspace:
        if (history_.empty()) {
          kit_.screen().Bell();
        } else {
          // Copied rather than referenced, because pop_back destroys the entry before Load uses
          // it.
          const Place back = history_.back();
          history_.pop_back();
          Load(*back.topic, back.top, back.selected);
        }
        return;
      // A topic picked from the index goes through Follow, so Backspace leads back to the topic
      // shown before.
      case kKeyF1: {
        std::uint16_t number = 0;
        if (pick_topic_(number)) Follow(number);
        return;
      }
      case kKeyMouseLeft: {
        const int link = LinkAt(kit_.mouse().pos);
        if (link >= 0) Follow(layout_.links[static_cast<std::size_t>(link)].topic);
        return;
      }
      default:
        return;
    }
  }

  Kit& kit_;
  const HelpFile& file_;
  HelpColours colours_;
  bool speech_;
  const HelpSpeakProc& speak_;
  std::function<bool(std::uint16_t&)> pick_topic_;
  ScopedWindow window_;
  const HelpTopic* topic_ = nullptr;
  Layout layout_;
  int top_ = 0;
  int selected_ = -1;
  std::vector<Place> history_;
};

// Maps an errno value to a result code. A value of 0, when the failed open set no errno, falls
// through to kHelpReadError.
int OpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kHelpFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kHelpAccessDenied;
    default:
      return kHelpReadError;
  }
}

}  // namespace

// Codes without a text of their own are shown by number: kHelpAccessDenied gives "Help
// initialization error 5".
std::string HelpOpenFailureLine(int code, std::string_view file_name) {
  switch (code) {
    case kHelpOpened:
      return {};
    case kHelpInvalidFormat:
      return "Help file has invalid format";
    case kHelpNoHeap:
      return "Insufficient heap space available";
    case kHelpFileNotFound:
      return std::string(file_name) + " FILE NOT FOUND";
    default:
      return "Help initialization error " + std::to_string(code);
  }
}

// With a list base of 300, index 4 of a pick list gives 304. With a current base of 200, index 3
// of an entry screen gives 203, but 401 stays 401. Sums are reduced to 16 bits, and a result of 0
// makes Show do nothing.
std::uint16_t HelpTopicFor(HelpScreenKind kind, std::uint16_t index, const HelpBases& bases) {
  switch (kind) {
    case HelpScreenKind::kMenu:
      return index;
    case HelpScreenKind::kPickList:
      return static_cast<std::uint16_t>(bases.list + index);
    case HelpScreenKind::kEditor:
      return static_cast<std::uint16_t>(bases.second + index);
    case HelpScreenKind::kEntryScreen:
      if (index == 401) return index;
      break;
    case HelpScreenKind::kViewer:
    case HelpScreenKind::kHelp:
      break;
  }
  return static_cast<std::uint16_t>(bases.current + index);
}

HelpColours HelpColours::FromPickColours(const PickColours& pick) {
  HelpColours c;
  c.text = pick.item;
  c.frame = pick.frame;
  c.title = pick.title;
  c.link = pick.hot;
  c.selected = pick.selected;
  return c;
}

HelpOpenResult HelpViewer::Open(const fs::path& path) {
  HelpOpenResult result;
  // Fills the shared result and returns a copy, so each failing check can leave in one statement.
  auto failed = [&result, &path](int code, std::string detail) {
    result.code = code;
    result.line = HelpOpenFailureLine(code, path.string());
    result.detail = path.string() + ": " + std::move(detail);
    return result;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    // A missing file may be reported through ec or only through the status, so both are checked;
    // without an error code the answer is kHelpFileNotFound.
    return failed(ec ? OpenErrorCode(ec.value()) : kHelpFileNotFound, "cannot be found");
  }
  if (fs::is_directory(status)) return failed(kHelpAccessDenied, "is a directory");
  const std::uintmax_t size = fs::file_size(path, ec);
  // Checked before reading, so an oversized file is not loaded into memory. If the size cannot be
  // determined, the open below is still tried.
  if (!ec && size > kMaxHelpFileBytes) return failed(kHelpNoHeap, "is too large to hold");
  // Cleared so that an errno left by an earlier call cannot be mistaken for the reason this open
  // failed.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed(OpenErrorCode(errno), "cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return failed(kHelpReadError, "cannot be read");
  return OpenText(text.str(), path.string());
}

HelpOpenResult HelpViewer::OpenText(std::string_view text, std::string_view name) {
  HelpOpenResult result;
  // Parsed into a local file first: on a fault the viewer keeps its old file, its open state and
  // its index position.
  HelpFile file;
  HelpParseResult parsed = file.Parse(text);
  if (!parsed.ok) {
    const std::string where =
        parsed.line > 0 ? "line " + std::to_string(parsed.line) + ": " : std::string();
    result.code = kHelpInvalidFormat;
    result.line = HelpOpenFailureLine(kHelpInvalidFormat, name);
    result.detail = std::string(name) + ": " + where + parsed.message;
    return result;
  }
  file_ = std::move(file);
  open_ = true;
  // The old position belonged to the previous file's list of topics, so the index starts afresh.
  index_position_ = PickPosition{};
  return result;
}

void HelpViewer::Close() {
  file_ = HelpFile();
  open_ = false;
}

bool HelpViewer::Show(Kit& kit, std::uint16_t topic) {
  if (topic == 0) return true;
  const HelpTopic* found = open_ ? file_.Find(topic) : nullptr;
  if (found == nullptr) {
    kit.screen().Bell();
    return false;
  }
  // Saved before the window exists and put back after the inner block has destroyed it, because
  // the window moves the cursor and changes its shape while it runs.
  const ScreenPos cursor = kit.screen().Cursor();
  const CursorShape shape = kit.screen().Shape();
  {
    HelpWindow window(kit, file_, colours_, speech_, speak_,
                      [this, &kit](std::uint16_t& number) { return PickTopic(kit, number); });
    window.Run(*found);
  }
  kit.screen().SetCursor(cursor);
  kit.screen().SetCursorShape(shape);
  return true;
}

// Lets the user choose from all topics and sets topic only when one is chosen; on any other
// outcome it returns false and leaves topic alone. Contents and F1 in the help window share
// index_position_ through this method.
bool HelpViewer::PickTopic(Kit& kit, std::uint16_t& topic) {
  const std::vector<HelpTopic>& topics = file_.Topics();
  PickListSpec spec;
  spec.count = static_cast<std::int32_t>(topics.size());
  // Pick list items count from 1 and the vector from 0, hence the -1 here and where the chosen
  // index is read.
  spec.item_text = [&topics](std::int32_t i) {
    return topics[static_cast<std::size_t>(i - 1)].title;
  };
  spec.title = " Topics ";
  spec.height = std::min<int>(spec.count, kit.screen().Rows() - 6);
  spec.hot_first_letter = true;
  spec.show_cursor = speech_;
  if (speech_ && speak_) {
    spec.on_highlight = [this](std::int32_t, const std::string& text) { speak_(text); };
  }
  PickColours colours{colours_.text, colours_.frame, colours_.title, colours_.selected,
                      colours_.link, colours_.frame, colours_.frame};
  PickResult r = RunPickList(kit, spec, colours, index_position_);
  if (r.outcome != PickOutcome::kChosen) return false;
  topic = topics[static_cast<std::size_t>(r.index - 1)].number;
  return true;
}

bool HelpViewer::Contents(Kit& kit) {
  if (!open_) {
    kit.screen().Bell();
    return false;
  }
  // The index comes back after each topic shown, and leaving it without a choice ends the loop.
  // That still returns true, since false means only that help is off.
  std::uint16_t topic = 0;
  while (PickTopic(kit, topic)) Show(kit, topic);
  return true;
}

bool HelpViewer::Search(Kit& kit) {
  if (!open_) {
    kit.screen().Bell();
    return false;
  }
  std::string query;
  const WindowColors ask{colours_.text, colours_.frame, colours_.title};
  // Leaving the question without an answer is not a failure, so it returns true like every other
  // way out once a file is open.
  if (!AskLine(kit, "Look for: ", 40, query, ask, " Search Help ")) return true;

  // The entries to choose from: every keyword for an empty answer, else the topics found.
  std::vector<std::string> labels;
  // Runs parallel to labels: entry i of both describes the same choice, so every branch must add
  // to the two together.
  std::vector<std::uint16_t> targets;
  if (TrimBlanks(query).empty()) {
    for (const HelpKeyword& k : file_.KeywordIndex()) {
      const HelpTopic* t = file_.Find(k.topic);
      std::string label = k.keyword;
      // Pads short keywords so that the titles line up: "print" gets 19 blanks, then the
      // separating one. Longer keywords are not cut and push their title to the right.
      if (label.size() < 24) label.resize(24, ' ');
      labels.push_back(label + " " + (t != nullptr ? t->title : std::string()));
      targets.push_back(k.topic);
    }
  } else {
    for (const HelpTopic* t : file_.Search(query)) {
      labels.push_back(t->title);
      targets.push_back(t->number);
    }
  }
  if (targets.empty()) {
    TimedNotice(kit, "No help topic matches \"" + std::string(TrimBlanks(query)) + "\".");
    return true;
  }
  if (targets.size() == 1) {
    Show(kit, targets.front());
    return true;
  }
  PickListSpec spec;
  spec.count = static_cast<std::int32_t>(labels.size());
  spec.item_text = [&labels](std::int32_t i) { return labels[static_cast<std::size_t>(i - 1)]; };
  spec.title = " Topics ";
  spec.height = std::min<int>(spec.count, kit.screen().Rows() - 6);
  spec.hot_first_letter = true;
  spec.show_cursor = speech_;
  if (speech_ && speak_) {
    spec.on_highlight = [this](std::int32_t, const std::string& text) { speak_(text); };
  }
  PickColours colours{colours_.text, colours_.frame, colours_.title, colours_.selected,
                      colours_.link, colours_.frame, colours_.frame};
  // Declared outside the loop so that one position serves the list each time it returns after a
  // topic, while a new search starts with a fresh one.
  PickPosition position;
  for (;;) {
    PickResult r = RunPickList(kit, spec, colours, position);
    if (r.outcome != PickOutcome::kChosen) return true;
    Show(kit, targets[static_cast<std::size_t>(r.index - 1)]);
  }
}

bool HelpViewer::Request(Kit& kit, HelpScreenKind kind, std::uint16_t index) {
  return Show(kit, HelpTopicFor(kind, index, bases_));
}

std::function<void(std::uint16_t)> HelpViewer::Hook(Kit& kit, HelpScreenKind kind,
                                                    std::uint16_t base) {
  // The base is set on every call rather than once when the hook is made, because another screen's
  // hook may have changed it in between. It stays set afterwards, so later calls of Request see it
  // too.
  return [this, &kit, kind, base](std::uint16_t index) {
    switch (kind) {
      case HelpScreenKind::kPickList:
        bases_.list = base;
        break;
      case HelpScreenKind::kEditor:
        bases_.second = base;
        break;
      default:
        bases_.current = base;
        break;
    }
    Request(kit, kind, index);
  };
}

}  // namespace poread::platform
