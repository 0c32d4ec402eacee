/*
 * Runs the message list as one modal screen: ShowList builds a ListScreen for the visit, and Run
 * opens the window, then loops on keys until the user or the reader ends it. Key handlers mostly
 * change only the page start and the bar position, and the loop repaints the page from those two
 * afterwards. Handlers that can open the reader return an optional code; a code that is set ends
 * the loop and becomes the result of ShowList. The bottom screen line is borrowed for the number
 * prompt and its notice, so its old contents are saved and put back. The text builders after the
 * class hold no state and also supply the spoken lines.
 */
#include "store/reader/message_list_screen.h"

#include <algorithm>
#include <optional>

#include "platform/kit/keys.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "platform/os/dos_time.h"
#include "platform/text/text.h"

namespace poread::store {
namespace {

namespace pf = platform;

// Inner columns of the list window (the frame spans the whole screen width).
constexpr int kInnerCols = pf::kScreenCols - 2;
// Rows inside the window above the first message: the column heads and a rule.
constexpr int kHeadRows = 2;
// Where the frame's total line starts (screen column).
constexpr int kTotalColumn = 58;
// Arrow characters of the bottom frame.
constexpr std::uint8_t kArrowUp = 24;
constexpr std::uint8_t kArrowDown = 25;
constexpr std::uint8_t kRuleChar = 0xC4;
// The message-number prompt and the not-in-list notice on the bottom line.
constexpr int kPromptColumn = 11;
constexpr int kNoticeColumn = 5;
// Five digits are enough for the largest 16-bit message number, 65535, but also allow larger ones,
// which AskNumber sorts out.
constexpr std::size_t kNumberDigits = 5;
// The order menu's place.
constexpr int kOrderMenuRow = 6;
constexpr int kOrderMenuColumn = 30;
// The methods are numbered 0 to 4, while the menu items run from 1 to 5.
constexpr int kSortMethods = 5;

// Writes `text` into `line` from 1-based column `col`, at most `width` characters.
void Place(std::string& line, int col, std::string_view text, std::size_t width) {
  // `col` must lie inside the line, or the unsigned subtraction below wraps. The replaced and the
  // inserted parts are equally long, so the line keeps its length: at column 56 of a 78-character
  // line, 78 - 55 = 23 characters fit.
  const auto at = static_cast<std::size_t>(col - 1);
  const std::size_t n = std::min({text.size(), width, line.size() - at});
  line.replace(at, n, text.substr(0, n));
}

// Between keys the bar stays on the page: top_ <= cursor_ < top_ + rows_, with top_ from 1 to
// MaxTop(). The code relies on a list with at least one message, which ShowList ensures.
class ListScreen {
 public:
  ListScreen(ListEnvironment& env, MessageList& list, std::string_view title, bool personal)
      : env_(env), list_(list), title_(title), personal_(personal) {}

  int Run();

 private:
  int Count() const { return list_.ListCount(); }
  // The last page start that still fills the page: 30 messages at 9 a page give 22, showing 22 to
  // 30. A list that fits on one page gives 1.
  int MaxTop() const { return std::max(1, Count() - rows_ + 1); }
  void Open();
  void Draw();
  void DrawEntry(int position);
  void DrawFrameInfo();
  void Announce();
  // Moves the cursor to `position`, moving the page as little as needed.
  void MoveTo(int position);
  void Page(int direction);
  // Opens the reader on `position`; returns the code to leave the list with, if any.
  std::optional<int> Read(int position);
  // The message-number prompt, started with `first_digit`.
  std::optional<int> AskNumber(char first_digit);
  std::optional<int> HandleClick(pf::ScreenPos pos);
  void RestoreBottomLine();
  // The desktop status line stays off the bottom line while the list writes there.
  void HoldBottomLine(bool hold);
  // The O key: the order menu; a new order sorts the list again in memory, the bar
  // staying on its message.
  void ChooseOrder();

  ListEnvironment& env_;
  MessageList& list_;
  std::string title_;
  bool personal_;
  int rows_ = 1;    // messages per page
  int top_ = 1;     // position shown first
  int cursor_ = 1;  // position under the bar
  std::optional<pf::ScopedWindow> window_;
  std::optional<pf::SavedRegion> bottom_line_;  // while a notice covers it
};

void ListScreen::Open() {
  // A short list gets a smaller window instead of empty rows. The page size is fixed here for the
  // whole visit.
  rows_ = std::min(ListPageRows(env_.kit.screen().Rows()), std::max(1, Count()));
  // The 4 extra rows are the two frame rows and the two head rows. Nine messages give 22 rows, so
  // the window covers screen rows 2 to 23.
  const int height = rows_ * 2 + 4;
  const pf::WindowColors colours{env_.colours.pick.item, env_.colours.pick.frame,
                                 env_.colours.pick.title};
  window_.emplace(env_.kit.windows(), pf::ScreenRect{2, 1, 2 + height - 1, pf::kScreenCols},
                  pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath, colours, title_);
}

void ListScreen::DrawFrameInfo() {
  pf::Window& w = window_->get();
  pf::Screen& screen = env_.kit.screen();
  const int bottom = w.Outer().bottom;
  // The order ends where the total begins, clear of the notices written from column 5.
  const std::string order = OrderText(env_.SortMethodInForce());
  // Written in screen coordinates, since the frame lies outside the window's inner area. " Order:
  // Thread " has 15 characters, so it starts at 58 - 15 = 43 and ends at 57.
  screen.Write(pf::ScreenPos{bottom, kTotalColumn - static_cast<int>(order.size())}, order,
               env_.colours.pick.status);
  screen.Write(pf::ScreenPos{bottom, kTotalColumn},
               " Total Msgs : " + platform::RightAlign(Count(), 4) + " ", env_.colours.pick.status);
  if (Count() > rows_) {
    screen.Put(pf::ScreenPos{bottom, pf::kScreenCols - 2},
               pf::Cell{kArrowUp, env_.colours.pick.scroll});
    screen.Put(pf::ScreenPos{bottom, pf::kScreenCols - 1},
               pf::Cell{kArrowDown, env_.colours.pick.scroll});
  }
}

void ListScreen::DrawEntry(int position) {
  pf::Window& w = window_->get();
  // The message at top_ lands on inner row 3, just below the heads, the next on row 5, and so on.
  const int row = kHeadRows + (position - top_) * 2 + 1;
  if (position < 1 || position > Count()) {
    w.ClearRow(row);
    w.ClearRow(row + 1);
    return;
  }
  const ListEntry& entry = list_.At(position);
  IndexEntry ie;
  // The status is fetched at each draw, so a message marked read by the reader shows its new mark
  // as soon as the list is repainted.
  env_.packet.index.Get(entry.IndexNo, ie);
  const ListLines lines = ListEntryLines(entry, ie.Status);
  const bool current = position == cursor_;
  const pf::Attr attr = current ? env_.colours.pick.selected : env_.colours.pick.item;
  w.Write(pf::WindowPos{row, 1}, lines.first, attr);
  w.Write(pf::WindowPos{row + 1, 1}, lines.second, attr);
  // Only the To field, columns 56 to 78, is recoloured. The current message is left out so that
  // the bar keeps one colour over its full width.
  if (!current && IsToUser(entry.To, env_.packet.description.UserName)) {
    w.Paint().WriteAttr(pf::WindowPos{row, 56}, kInnerCols - 55, env_.colours.to_user);
  }
  // With speech on, the cursor is visible, and this makes it follow the bar.
  if (current) w.SetCursor(pf::WindowPos{row, 1});
}

// Repaints the whole page from top_ and cursor_, so callers set those first and need no partial
// updates.
void ListScreen::Draw() {
  pf::Window& w = window_->get();
  std::string head(kInnerCols, ' ');
  Place(head, 1, "Area", 4);
  Place(head, 7, "Msg#", 4);
  Place(head, 13, "Date", 4);
  Place(head, 32, "From Whom", 9);
  Place(head, 56, "To Whom", 7);
  w.Write(pf::WindowPos{1, 1}, head, env_.colours.pick.title);
  w.Write(pf::WindowPos{2, 1}, std::string(kInnerCols, static_cast<char>(kRuleChar)),
          env_.colours.pick.frame);
  for (int p = top_; p < top_ + rows_; ++p) DrawEntry(p);
  DrawFrameInfo();
}

void ListScreen::Announce() {
  if (!env_.speech || Count() == 0) return;
  const ListEntry& entry = list_.At(cursor_);
  IndexEntry ie;
  env_.packet.index.Get(entry.IndexNo, ie);
  const ListLines lines = ListEntryLines(entry, ie.Status);
  // The subject starts at column 20 of the second line, so the 19 blanks before it are dropped
  // from the speech.
  env_.Speak(std::string(platform::TrimBlanksRight(lines.first)) + " " +
             std::string(platform::TrimBlanksRight(lines.second.substr(19))));
}

// Out-of-range positions are clamped, so moving up from the first message simply stays there. With
// 9 rows and top_ at 1, moving from 9 to 10 gives top_ = 10 - 9 + 1 = 2, a scroll by one message.
void ListScreen::MoveTo(int position) {
  position = std::clamp(position, 1, std::max(1, Count()));
  cursor_ = position;
  if (cursor_ < top_) top_ = cursor_;
  if (cursor_ >= top_ + rows_) top_ = cursor_ - rows_ + 1;
  top_ = std::clamp(top_, 1, MaxTop());
}

void ListScreen::Page(int direction) {
  // A page move is shortened at the ends. With 30 messages, 9 a page and top_ at 19, only 22 - 19
  // = 3 messages remain to scroll; a delta of 0 means the end is reached and beeps.
  const int delta = direction > 0 ? std::min(rows_, MaxTop() - top_) : -std::min(rows_, top_ - 1);
  if (delta == 0) {
    env_.Bell();
    return;
  }
  top_ += delta;
  // The bar moves by the same amount as the page and so keeps its row on the screen.
  cursor_ = std::clamp(cursor_ + delta, 1, Count());
}

std::optional<int> ListScreen::Read(int position) {
  if (!env_.read_message) {
    env_.Bell();
    return std::nullopt;
  }
  const ReadOutcome outcome = env_.read_message(list_, position, personal_);
  // kLeftList from the reader means a return to this list; another code is passed up and closes
  // the list as well.
  if (outcome.exit_code != kLeftList) return outcome.exit_code;
  // The user may have stepped to other messages while reading, so the bar goes to where the reader
  // stopped.
  MoveTo(outcome.position);
  Draw();
  return std::nullopt;
}

// Each hold must be released once: AskNumber does it on its way out, except when it leaves a
// notice, and then RestoreBottomLine does it.
void ListScreen::HoldBottomLine(bool hold) {
  if (env_.hold_status_line) env_.hold_status_line(hold);
}

// Does nothing when no notice is showing, so it can be called for every key.
void ListScreen::RestoreBottomLine() {
  if (!bottom_line_) return;
  env_.kit.screen().Restore(*bottom_line_);
  bottom_line_.reset();
  HoldBottomLine(false);
}

std::optional<int> ListScreen::AskNumber(char first_digit) {
  pf::Screen& screen = env_.kit.screen();
  const int row = screen.Rows();
  // Taken before the prompt is drawn; the same copy later serves to remove the notice.
  const pf::SavedRegion saved = screen.Save(pf::ScreenRect{row, 1, row, pf::kScreenCols});
  const pf::Attr attr = env_.colours.status.window;
  const pf::ScreenPos cursor_before = screen.Cursor();
  const pf::CursorShape shape_before = screen.Shape();
  std::string digits(1, first_digit);
  bool accepted = false;
  HoldBottomLine(true);
  for (;;) {
    screen.Fill(pf::ScreenRect{row, 1, row, pf::kScreenCols}, ' ', attr);
    screen.Write(pf::ScreenPos{row, kPromptColumn}, std::string(kMessageNumberPrompt) + digits,
                 attr);
    screen.SetCursor(pf::ScreenPos{
        row, kPromptColumn + static_cast<int>(kMessageNumberPrompt.size() + digits.size())});
    screen.SetCursorShape(pf::CursorShape::kUnderline);
    const pf::Key key = env_.kit.WaitKey();
    if (key == pf::kKeyEnter) {
      accepted = true;
      break;
    }
    if (key == pf::kKeyEsc) break;
    if (key == pf::kKeyBackspace) {
      // The number may be erased completely. Enter on an empty prompt then counts as a cancel,
      // which also keeps std::stoul from getting an empty string.
      if (!digits.empty()) digits.pop_back();
      continue;
    }
    const std::uint8_t ch = pf::KeyChar(key);
    if (pf::IsCharKey(key) && ch >= '0' && ch <= '9' && digits.size() < kNumberDigits) {
      digits.push_back(static_cast<char>(ch));
      continue;
    }
    // Other keys beep, a sixth digit included, and leave the typed number as it was.
    env_.Bell();
  }
  screen.Restore(saved);
  screen.SetCursor(cursor_before);
  screen.SetCursorShape(shape_before);
  if (!accepted || digits.empty()) {
    HoldBottomLine(false);
    return std::nullopt;
  }
  const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(digits));
  // Message numbers have 16 bits, but five digits reach 99999. Without the range test 70000 would
  // be cut to 4464 and could find the wrong message.
  const int position = number <= 0xFFFF ? list_.FindNumber(static_cast<std::uint16_t>(number)) : 0;
  if (position == 0) {
    env_.Bell();
    // The notice stays up after this method returns, so the saved line goes to bottom_line_ and
    // the status line remains held.
    bottom_line_ = saved;
    screen.Fill(pf::ScreenRect{row, 1, row, pf::kScreenCols}, ' ', attr);
    screen.Write(pf::ScreenPos{row, kNoticeColumn}, NotInListNotice(number), attr);
    env_.Speak(NotInListNotice(number));
    return std::nullopt;  // held until the notice goes at the next key
  }
  HoldBottomLine(false);
  MoveTo(position);
  Draw();
  return Read(position);
}

// Sorts the entries already in memory. Leaving the menu without a choice changes neither the order
// nor the bar.
void ListScreen::ChooseOrder() {
  pf::PickListSpec spec;
  spec.count = kSortMethods;
  spec.item_text = [](std::int32_t index) {
    return " " + std::string(SortMethodName(static_cast<int>(index) - 1)) + " ";
  };
  spec.row = kOrderMenuRow;
  spec.col = kOrderMenuColumn;
  spec.title = std::string(kOrderMenuTitle);
  spec.hot_first_letter = true;
  spec.help = static_cast<std::uint16_t>(kListHelpTopic);
  if (env_.help) spec.on_help = [this](std::uint16_t topic, std::int32_t) { env_.help(topic); };
  if (env_.speech) {
    spec.on_highlight = [this](std::int32_t, const std::string& text) { env_.Speak(text); };
  }
  pf::PickPosition position;
  position.current = env_.SortMethodInForce() + 1;
  // A method in force outside the menu's range puts the menu bar on the first item.
  if (position.current < 1 || position.current > kSortMethods) position.current = 1;
  const pf::PickResult picked = pf::RunPickList(env_.kit, spec, env_.colours.pick, position);
  if (picked.outcome != pf::PickOutcome::kChosen) return;
  const int method = static_cast<int>(picked.index) - 1;
  env_.sort_method = method;
  // Sorting changes positions, so the current message is remembered by its index number, taken
  // before the sort, and searched for afterwards.
  const std::int32_t on = list_.At(cursor_).IndexNo;
  SortList(list_.entries, method, env_.config.Get(config::kSubjectStripText));
  for (int p = 1; p <= Count(); ++p) {
    if (list_.At(p).IndexNo == on) {
      MoveTo(p);
      break;
    }
  }
  env_.Speak(OrderText(method));
}

std::optional<int> ListScreen::HandleClick(pf::ScreenPos pos) {
  const pf::ScreenRect outer = window_->get().Outer();
  const pf::ScreenRect inner = window_->get().Inner();
  // The right frame column and the arrows move through the list.
  if (pos.row >= outer.top && pos.row <= outer.bottom &&
      (pos.col == outer.right || (pos.row == outer.bottom && pos.col >= pf::kScreenCols - 2))) {
    // On the bottom row column 78 is the up arrow, and the columns right of it move down. On the
    // right frame column the upper half moves up: for rows 2 to 23 the middle is 12, so rows 2 to
    // 11 go up and the rest down.
    const bool up = pos.row == outer.bottom ? pos.col == pf::kScreenCols - 2
                                            : pos.row < (outer.top + outer.bottom) / 2;
    MoveTo(cursor_ + (up ? -1 : 1));
    Draw();
    Announce();
    return std::nullopt;
  }
  const int first_row = inner.top + kHeadRows;
  if (!inner.Contains(pos) || pos.row < first_row) return std::nullopt;
  // Both lines of a message select it: row offsets 0 and 1 give top_, 2 and 3 give top_ + 1.
  const int position = top_ + (pos.row - first_row) / 2;
  if (position > Count()) return std::nullopt;
  // A click elsewhere only moves the bar; a click on the message already under it opens the
  // reader.
  if (position == cursor_) return Read(position);
  cursor_ = position;
  Draw();
  Announce();
  return std::nullopt;
}

int ListScreen::Run() {
  Open();
  pf::Screen& screen = env_.kit.screen();
  const pf::CursorShape shape_before = screen.Shape();
  const pf::ScreenPos cursor_before = screen.Cursor();
  screen.SetCursorShape(env_.speech ? pf::CursorShape::kUnderline : pf::CursorShape::kHidden);
  MoveTo(1);
  Draw();
  if (!env_.selected_area.empty()) env_.Speak(env_.selected_area);
  env_.Speak(title_);
  env_.Speak("Total Msgs : " + std::to_string(Count()));
  Announce();
  int exit_code = kLeftList;
  for (;;) {
    const pf::Key key = env_.kit.WaitKey();
    // The notice must go before the key is handled: a digit opens the prompt again, which would
    // otherwise save the notice as the line's background.
    RestoreBottomLine();
    const int before = cursor_;
    std::optional<int> leave;
    // Keys without a character give 0, which matches none of the character tests below.
    const std::uint8_t ch = pf::IsCharKey(key) ? pf::KeyChar(key) : 0;
    if (key == pf::kKeyEsc || key == pf::kKeyMouseRight) {
      break;
    } else if (key == pf::kKeyEnter) {
      leave = Read(cursor_);
    } else if (key == pf::kKeyF1 || key == pf::kKeyMouseMiddle) {
      if (env_.help) env_.help(kListHelpTopic);
    } else if (key == pf::kKeyHome) {
      // Home and End stay on the visible page, so top_ does not change.
      cursor_ = top_;
    } else if (key == pf::kKeyEnd) {
      cursor_ = std::min(top_ + rows_ - 1, Count());
    } else if (key == pf::kKeyUp || key == pf::kKeyWheelUp) {
      MoveTo(cursor_ - 1);
    } else if (key == pf::kKeyDown || key == pf::kKeyWheelDown) {
      MoveTo(cursor_ + 1);
    } else if (key == pf::kKeyPgUp) {
      Page(-1);
    } else if (key == pf::kKeyPgDn) {
      Page(1);
    } else if (key == pf::kKeyCtrlPgDn) {
      const int row_on_page = cursor_ - top_;
      top_ = MaxTop();
      // The bar keeps its row on the last page, as far as the list reaches.
      cursor_ = std::min(top_ + row_on_page, Count());
    } else if (key == pf::kKeyCtrlPgUp) {
      if (top_ == 1) {
        cursor_ = 1;
      } else {
        // Keeps the bar's row while the page jumps to the start: top_ 22 and cursor_ 25 become 1
        // and 4.
        cursor_ -= top_ - 1;
        top_ = 1;
      }
    } else if (ch >= '0' && ch <= '9') {
      leave = AskNumber(static_cast<char>(ch));
    } else if (ch == 'S' || ch == 's' || ch == 'P' || ch == 'p') {
      const ListPickHook& pick =
          (ch == 'S' || ch == 's') ? env_.subject_list : env_.participant_list;
      if (!pick) {
        env_.Bell();
      } else if (const std::int32_t chosen = pick(list_, cursor_);
                 chosen >= 1 && chosen <= Count()) {
        MoveTo(chosen);
        Draw();
        leave = Read(chosen);
      }
    } else if (ch == 'O' || ch == 'o') {
      ChooseOrder();
    } else if (key == pf::kKeyMouseLeft) {
      leave = HandleClick(env_.kit.mouse().pos);
    } else {
      env_.Bell();
    }
    if (leave) {
      exit_code = *leave;
      break;
    }
    Draw();
    // Keys that leave the bar in place are not followed by a new announcement.
    if (cursor_ != before) Announce();
  }
  RestoreBottomLine();
  window_.reset();
  screen.SetCursorShape(shape_before);
  screen.SetCursor(cursor_before);
  return exit_code;
}

}  // namespace

int ListPageRows(int screen_rows) {
  // Two rows a message inside a frame with the heading and a blank row, from row 2 down
  // to the row above the status line at most.
  return std::max(1, (screen_rows - kListOverheadRows) / 2);
}

char ListMark(std::uint8_t status) {
  if ((status & stReplied) != 0) return '!';
  if ((status & stRead) != 0) return '*';
  return ' ';
}

bool IsToUser(std::string_view to, std::string_view user_name) {
  // A blank user name matches nobody; otherwise messages with an empty To would be coloured as the
  // user's own.
  return !platform::TrimBlanksRight(user_name).empty() &&
         platform::EqualNoCase(platform::TrimBlanksRight(to), platform::TrimBlanksRight(user_name));
}

ListLines ListEntryLines(const ListEntry& entry, std::uint8_t status) {
  // Both lines start as full-width blanks, so writing them also wipes what the rows held before.
  ListLines lines{std::string(kInnerCols, ' '), std::string(kInnerCols, ' ')};
  Place(lines.first, 1, platform::RightAlign(entry.Conference, 3), 5);
  Place(lines.first, 6, platform::RightAlign(entry.MsgNumber, 5), 5);
  lines.first[10] = ListMark(status);
  Place(lines.first, 13, pf::DateText(entry.DateWritten, 2), 18);
  Place(lines.first, 32, entry.From, 23);
  // From ends at column 54, which leaves column 55 blank before To.
  Place(lines.first, 56, entry.To, 23);
  Place(lines.second, 20, entry.Subject, 54);
  return lines;
}

std::string OrderText(int method) {
  return " Order: " + std::string(SortMethodName(method)) + " ";
}

std::string NotInListNotice(std::uint32_t number) {
  return "Message #" + std::to_string(number) + " is not in this list";
}

int ShowList(ListEnvironment& env, MessageList& list, std::string_view title, bool personal) {
  // An empty list opens no window, since the screen reads the entry under the bar without checking
  // that there is one.
  if (list.ListCount() == 0) return kLeftList;
  ListScreen screen(env, list, title, personal);
  return screen.Run();
}

}  // namespace poread::store
