#include "store/reader/message_reader.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <utility>

#include "platform/kit/menu_library.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"
#include "store/reader/quoting.h"

namespace poread::store {
namespace {

namespace pf = platform;
using pf::Key;

constexpr std::size_t kHeaderValueColumn = 10;  // 1-based
constexpr std::size_t kRightColumn = 50;
constexpr std::size_t kRightWidth = 31;
constexpr std::size_t kFromWidth = 41;
constexpr std::size_t kToWidth = 30;
constexpr std::size_t kSubjectWidth = 41;
constexpr std::size_t kSubjectShortenFrom = 40;
constexpr std::size_t kSubjectShortLength = 35;
constexpr std::size_t kAreaNumberWidth = 4;
constexpr std::size_t kReplyMarkColumn = 70;
constexpr std::size_t kSpeechPieceLength = 250;
constexpr int kTaglineNoticeSeconds = 10;
constexpr int kLineWidth = pf::kScreenCols;

// Command keys of the Alt-K and Alt-T menus.
constexpr std::uint32_t kMenuThisMessage = 1;
constexpr std::uint32_t kMenuClearAll = 2;
constexpr std::uint32_t kMenuSetAll = 3;

// Puts `text` into `row` (an 80-column string) from 1-based `column`.
void Place(std::string& row, std::size_t column, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && column - 1 + i < row.size(); ++i) {
    row[column - 1 + i] = text[i];
  }
}

bool IsKludgeLine(std::string_view line) {
  return line.find('\x01') != std::string_view::npos;
}

bool IsQuoteLine(std::string_view line) {
  return line.substr(0, 5).find('>') != std::string_view::npos;
}

std::string AddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node) {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
}

// A label with a hot-key marker on its first letter not used yet.
std::string MarkedLabel(std::string_view label, std::set<char>& used) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = pf::ToUpper(label[i]);
    if (std::isalnum(static_cast<unsigned char>(c)) && used.insert(c).second) {
      return std::string(label.substr(0, i)) + "~" + std::string(label.substr(i));
    }
  }
  return std::string(label);
}

// Where the reader goes after a key.
enum class Move : std::uint8_t { kStay, kNext, kPrevious, kLeave, kNextConference };

class Reader {
 public:
  Reader(ReaderEnvironment& env, MessageList& list, bool personal)
      : env_(env), list_(list), personal_(personal), kit_(env.kit) {}

  ReadOutcome Run(std::int32_t position);

 private:
  // Screen geometry.
  int ScreenRows() const { return kit_.screen().Rows(); }
  int LastTextRow() const { return ScreenRows() - 2; }
  int BarRow() const { return ScreenRows() - 1; }
  int PageRows() const {
    return std::max(1, LastTextRow() - kReaderFirstTextRow + 1 - (env_.run.ansi ? 1 : 0));
  }

  // Arriving at, and leaving, a message.
  bool Arrive();
  void Leave();
  Move Loop();

  // Drawing.
  void DrawAll();
  void DrawHeader();
  void DrawFlagLine();
  void DrawBar();
  std::optional<Key> DrawPage(bool speak);
  void DrawLine(int row, const std::string& line, bool page_start);
  void Highlight(int row, int from_col, int to_col);
  void PlaceCursor();

  // Lines and pages.
  bool Shown(std::size_t i) const {
    return !(IsKludgeLine(lines_[i]) && env_.config.Get(config::kSkipMailKludgeLines));
  }
  bool AtEnd() const;
  bool PreviousPage();
  void Redraw(std::size_t top);
  std::optional<std::size_t> LineAtCursor() const;

  // Keys.
  Move HandleKey(Key key);
  Move HandleMouse(Key key);
  Move Plus();
  Move Minus();
  Move NextPage(bool enter);
  void CursorUp();
  void CursorDown();
  Move FlipMark(std::uint8_t bit);
  Move MarkMenu(bool kill);
  void ChangeAllMarks(std::uint8_t bit, bool set);
  Move AutoAdvance();
  void QuoteLine();
  bool WriteQuoteBuffer();
  void EditQuoteBuffer();
  void Reply(char kind);
  void Save();
  void Process();
  void ExportAndRun(std::string command, bool no_header);
  void AnsiView();
  void StealTagline();
  void FillForm();
  bool SpeechKey(Key key);
  void SpeakScreen(Key key);

  // Helpers.
  bool DiskAllows();
  void Report(session::ReportKind kind, int number, std::string_view text = {});
  void Unavailable(std::string_view feature);
  const std::string& Text(int id) const { return env_.language.Fetch(id); }
  ReaderMessage Message() const { return ReaderMessage{entry_, decoded_, position_}; }
  HeaderFacts Facts() const;
  std::string Summary() const;
  std::string QuotePrefixNow() const;
  std::string EndMarker() const { return EndMarkerOr(Text(session::text::kEndOfMessageMarker)); }
  void StoreIndexEntry();
  void RefreshReplyMark();
  void AfterAction();
  bool HandleQuoterEvents(const std::vector<QuoterEvent>& events, std::optional<Key>& stop);
  pf::Painter Paint() { return pf::Painter(kit_.screen(), kit_.screen().Bounds()); }

  ReaderEnvironment& env_;
  MessageList& list_;
  bool personal_;
  pf::Kit& kit_;

  std::int32_t position_ = 1;
  ListEntry entry_;
  IndexEntry index_entry_;
  DecodedMessage decoded_;
  std::vector<std::string> lines_;
  ReaderNames names_;
  std::string short_name_;
  ReplyMark reply_mark_ = ReplyMark::kNone;
  std::vector<std::string> quote_collection_;
  TalkingQuoter quoter_;
  std::vector<ReaderButton> buttons_;
  int selected_button_ = -1;

  std::size_t top_ = 0;                                // the first line of the page
  std::size_t next_line_ = 0;                          // the first line after the page
  std::vector<std::optional<std::size_t>> row_lines_;  // the line drawn on each text row
  int cursor_row_ = kReaderFirstTextRow;
  int cursor_col_ = 1;
  int end_presses_ = 0;
  std::optional<Key> pending_key_;
};

// ---------------------------------------------------------------------------------------
// Arriving and leaving

ReadOutcome Reader::Run(std::int32_t position) {
  env_.run.InitFrom(env_.config);
  buttons_ = ReaderButtons(env_.language);
  position_ = std::clamp<std::int32_t>(position, 1, list_.ListCount());
  pf::ScopedWindow window(
      kit_.windows(), pf::ScreenRect{1, 1, BarRow(), pf::kScreenCols},
      pf::kWinClear | pf::kWinSaveBeneath,
      pf::WindowColors{env_.colours.text, env_.colours.text, env_.colours.text});
  const pf::CursorShape shape = kit_.screen().Shape();
  kit_.screen().SetCursorShape(pf::CursorShape::kUnderline);
  ReadOutcome outcome{kLeftList, position_};
  for (;;) {
    if (!Arrive()) break;
    const Move move = Loop();
    Leave();
    if (move == Move::kNext) {
      ++position_;
    } else if (move == Move::kPrevious) {
      --position_;
    } else {
      if (move == Move::kNextConference) outcome.exit_code = kNextConference;
      break;
    }
  }
  outcome.position = position_;
  kit_.screen().SetCursorShape(shape);
  return outcome;
}

bool Reader::Arrive() {
  end_presses_ = 0;
  selected_button_ = -1;
  quote_collection_.clear();
  pending_key_.reset();
  env_.run.form_pending = false;
  env_.run.form_name.clear();
  std::error_code ignored;
  std::filesystem::remove(QuoteBufferPath(env_.work_dir), ignored);

  entry_ = list_.At(position_);
  index_entry_ = IndexEntry{};
  env_.packet.index.Get(entry_.IndexNo, index_entry_);
  env_.packet.LastConference = entry_.Conference;
  env_.packet.LastMessage = entry_.MsgNumber;

  MsgBuffer buffer;
  const BundleResult read =
      env_.packet.bundle.ReadMessage(entry_.BundlePos, entry_.Conference, entry_.MsgNumber, buffer);
  if (!read.ok()) {
    if (read.notice == NoticeKind::kLowMemory) {
      pf::LowMemoryNotice(kit_, read.text, pf::FreeMemory());
    }
    Report(session::ReportKind::kProblem, session::problem::kMessageUnreadable,
           std::to_string(position_));
    return false;
  }
  DecodeOptions options = env_.decode;
  options.family = env_.packet.family();
  options.hide_kludges = env_.config.Get(config::kSkipMailKludgeLines);
  options.show_seen_by = env_.config.Get(config::kDisplaySeenByLine);
  options.output_file.clear();
  decoded_ = DecodeMessage(buffer, options);
  env_.packet.long_headers.Apply(entry_.BundlePos, decoded_.header);  // HEADERS.DAT's texts
  buffer.Free();
  lines_.clear();
  for (const MessageLine& line : decoded_.lines) lines_.push_back(line.text);

  const bool netmail =
      (env_.packet.conferences.PacketAttrOf(entry_.Conference) & paNetmailArea) != 0;
  names_ = HeaderNames(decoded_.header, netmail, env_.packet.description.PacketType);
  short_name_ = ShortName(env_.packet.conferences, entry_.Conference).short_name;
  RefreshReplyMark();
  quoter_.Reset(decoded_.header.From, decoded_.header.To);

  if (env_.config.Get(config::kDirectMailBeeper) &&
      pf::Upper(pf::TrimBlanks(decoded_.header.To)) ==
          pf::TrimBlanks(env_.packet.description.UserNameUpper) &&
      !pf::TrimBlanks(decoded_.header.To).empty()) {
    if (env_.personal_mail_sound) {
      env_.personal_mail_sound();
    } else {
      env_.Bell();
    }
  }

  top_ = 0;
  cursor_row_ = kReaderFirstTextRow;
  cursor_col_ = 1;
  DrawHeader();
  DrawBar();
  if (env_.speech) {
    env_.Speak(Summary());
  }
  pending_key_ = DrawPage(env_.speech && env_.speak_first_page);
  PlaceCursor();
  return true;
}

void Reader::Leave() {
  index_entry_.Status = static_cast<std::uint8_t>(index_entry_.Status | stRead);
  StoreIndexEntry();
  decoded_ = DecodedMessage{};
  lines_.clear();
  row_lines_.clear();
}

void Reader::StoreIndexEntry() {
  env_.packet.index.Put(entry_.IndexNo, index_entry_);
  ListEntry& listed = list_.At(position_);
  listed.ListFlags = index_entry_.Status;
  entry_.ListFlags = index_entry_.Status;
}

void Reader::RefreshReplyMark() {
  reply_mark_ = FindReplyMark(env_.work_dir, entry_.ReplyKey);
  if (reply_mark_ != ReplyMark::kNone && (index_entry_.Status & stReplied) == 0) {
    index_entry_.Status = static_cast<std::uint8_t>(index_entry_.Status | stReplied);
    StoreIndexEntry();
  }
}

Move Reader::Loop() {
  for (;;) {
    if (env_.run.form_pending) FillForm();
    Key key = pf::kKeyNone;
    if (pending_key_) {
      key = *pending_key_;
      pending_key_.reset();
    } else if (env_.run.keep_script_windows && !AtEnd()) {
      // A scripted message plays through while no key is waiting.
      key = kit_.PollKey();
      if (key == pf::kKeyNone) {
        Redraw(next_line_);
        continue;
      }
    } else {
      key = kit_.WaitKey();
    }
    const Move move = HandleKey(key);
    if (move != Move::kStay) return move;
    PlaceCursor();
  }
}

// ---------------------------------------------------------------------------------------
// Drawing

HeaderFacts Reader::Facts() const {
  HeaderFacts facts;
  facts.names = names_;
  facts.subject = decoded_.header.Subject;
  facts.conference = entry_.Conference;
  facts.short_name = short_name_;
  facts.number = entry_.MsgNumber;
  facts.date_written = decoded_.header.DateWritten;
  facts.personal = personal_;
  facts.position = position_;
  facts.count = list_.ListCount();
  return facts;
}

// The spoken summary names the sender and recipient as the header gives them.
std::string Reader::Summary() const {
  HeaderFacts facts = Facts();
  facts.names = ReaderNames{decoded_.header.From, decoded_.header.To};
  return SpokenSummary(env_.reader_header_template, facts, index_entry_.Status,
                       decoded_.header.Attribute);
}

void Reader::DrawAll() {
  pf::Painter p = Paint();
  p.Fill(pf::WindowPos{1, 1}, BarRow(), kLineWidth, ' ', env_.colours.text);
  DrawHeader();
  DrawBar();
  Redraw(top_);
}

void Reader::DrawHeader() {
  pf::Painter p = Paint();
  const std::array<std::string, 3> rows = HeaderRows(Facts());
  constexpr int kValue = static_cast<int>(kHeaderValueColumn);
  constexpr int kRight = static_cast<int>(kRightColumn);
  for (int r = 0; r < 3; ++r) {
    const std::string& row = rows[static_cast<std::size_t>(r)];
    p.Write(pf::WindowPos{r + 1, 1}, row.substr(0, kValue - 1), env_.colours.label);
    p.Write(pf::WindowPos{r + 1, kValue}, row.substr(kValue - 1, kRight - kValue),
            env_.colours.name);
    p.Write(pf::WindowPos{r + 1, kRight}, row.substr(kRight - 1), env_.colours.right_half);
  }
  for (int row = 1; row <= 3; ++row) Highlight(row, kValue, kRight - 1);
  DrawFlagLine();
}

void Reader::DrawFlagLine() {
  pf::Painter p = Paint();
  const std::string line = FlagLine(decoded_.header, index_entry_.Marks, reply_mark_);
  constexpr int kMark = static_cast<int>(kReplyMarkColumn);
  p.Write(pf::WindowPos{4, 1}, line.substr(0, kMark - 1), env_.colours.flags);
  p.Write(pf::WindowPos{4, kMark}, line.substr(kMark - 1), env_.colours.replied);
}

void Reader::DrawBar() {
  pf::Painter p = Paint();
  const int row = BarRow();
  p.Fill(pf::WindowPos{row, 1}, 1, kLineWidth, ' ', env_.colours.bar);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const ReaderButton& b = buttons_[i];
    const pf::Attr attr = static_cast<int>(i) == selected_button_ ? env_.colours.selected_button
                                                                  : env_.colours.button;
    p.Write(pf::WindowPos{row, b.column}, pf::Fit(b.label, static_cast<std::size_t>(b.width)),
            attr);
  }
}

// Keywords are highlighted in From, To, Subject and the text alike: the reading lists
// give no field masks.
void Reader::Highlight(int row, int from_col, int to_col) {
  if (env_.keywords == nullptr || env_.keywords->empty()) return;
  pf::Screen& screen = kit_.screen();
  const std::string text = pf::Upper(screen.RowText(row));
  for (const std::string& word : *env_.keywords) {
    const std::string key = pf::Upper(pf::TrimBlanks(word));
    if (key.empty()) continue;
    for (std::size_t at = text.find(key, static_cast<std::size_t>(from_col - 1));
         at != std::string::npos && static_cast<int>(at + key.size()) <= to_col;
         at = text.find(key, at + 1)) {
      screen.WriteAttr(pf::ScreenPos{row, static_cast<int>(at) + 1}, static_cast<int>(key.size()),
                       env_.colours.highlight);
    }
  }
}

void Reader::DrawLine(int row, const std::string& line, bool page_start) {
  pf::Screen& screen = kit_.screen();
  const pf::Attr colour = IsQuoteLine(line) ? env_.colours.quote : env_.colours.text;
  if (IsKludgeLine(line)) {
    screen.Write(pf::ScreenPos{row, 1}, pf::Cut(line, kLineWidth), env_.colours.kludge);
  } else if (env_.run.ansi && env_.drawing.ansi_line) {
    env_.drawing.ansi_line(screen, pf::ScreenRect{row, 1, row, pf::kScreenCols}, line, colour,
                           page_start);
  } else if (line.find('@') != std::string::npos && env_.drawing.colour_coded_line) {
    env_.drawing.colour_coded_line(screen, pf::ScreenPos{row, 1}, line, colour);
  } else {
    screen.Write(pf::ScreenPos{row, 1}, pf::Cut(line, kLineWidth), colour);
  }
  Highlight(row, 1, kLineWidth);
}

std::optional<Key> Reader::DrawPage(bool speak) {
  pf::Painter p = Paint();
  if (!env_.run.keep_script_windows) {
    p.Fill(pf::WindowPos{kReaderFirstTextRow, 1}, LastTextRow() - kReaderFirstTextRow + 1,
           kLineWidth, ' ', env_.colours.text);
  }
  const int rows = PageRows();
  row_lines_.assign(static_cast<std::size_t>(rows), std::nullopt);
  const bool scripts = !env_.config.Get(config::kSkipMailDotCommands) && env_.offer_script_line;
  const bool quoter = env_.speech && env_.run.talking_quoter;
  std::optional<Key> stop;
  std::size_t i = top_;
  int row = 0;
  for (; row < rows && i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (scripts && env_.offer_script_line(line)) continue;
    if (!Shown(i)) continue;
    DrawLine(kReaderFirstTextRow + row, line, row == 0);
    row_lines_[static_cast<std::size_t>(row)] = i;
    ++row;
    if (quoter) {
      if (!HandleQuoterEvents(quoter_.Line(line, speak), stop)) {
        ++i;
        break;
      }
    } else if (speak) {
      env_.Speak(line + " ");
    }
  }
  next_line_ = i;
  if (cursor_row_ > kReaderFirstTextRow + rows - 1) cursor_row_ = kReaderFirstTextRow + rows - 1;
  return stop;
}

bool Reader::HandleQuoterEvents(const std::vector<QuoterEvent>& events, std::optional<Key>& stop) {
  for (const QuoterEvent& event : events) {
    if (event.kind == QuoterEvent::Kind::kSpeak) {
      env_.Speak(event.text);
      continue;
    }
    env_.Speak(env_.quoter_prompt);
    const Key key = kit_.WaitKey();
    if (key != pf::kKeyEnter) {
      stop = key;
      return false;
    }
  }
  return true;
}

void Reader::Redraw(std::size_t top) {
  top_ = top;
  pending_key_ = DrawPage(false);
  PlaceCursor();
}

void Reader::PlaceCursor() {
  kit_.screen().SetCursor(pf::ScreenPos{cursor_row_, cursor_col_});
}

bool Reader::AtEnd() const {
  for (std::size_t i = next_line_; i < lines_.size(); ++i) {
    if (Shown(i)) return false;
  }
  return true;
}

bool Reader::PreviousPage() {
  if (top_ == 0) return false;
  std::size_t top = top_;
  int counted = 0;
  while (top > 0 && counted < PageRows()) {
    --top;
    if (Shown(top)) ++counted;
  }
  if (counted == 0) return false;
  Redraw(top);
  return true;
}

std::optional<std::size_t> Reader::LineAtCursor() const {
  const int index = cursor_row_ - kReaderFirstTextRow;
  if (index < 0 || index >= static_cast<int>(row_lines_.size())) return std::nullopt;
  return row_lines_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------
// Keys

Move Reader::HandleKey(Key key) {
  if (pf::IsMouseKey(key)) return HandleMouse(key);
  if (env_.speech && SpeechKey(key)) return Move::kStay;
  const std::uint8_t ch = pf::IsCharKey(key) ? pf::KeyChar(key) : 0;
  const char letter = pf::ToUpper(static_cast<char>(ch));
  if (key == pf::kKeyEsc) return Move::kLeave;
  if (key == pf::kKeyEnter) return NextPage(true);
  if (key == pf::kKeyPgDn) return NextPage(false);
  if (key == pf::kKeyPgUp) {
    if (!PreviousPage()) env_.Bell();
    return Move::kStay;
  }
  if (key == pf::kKeyUp) {
    CursorUp();
    return Move::kStay;
  }
  if (key == pf::kKeyDown) {
    CursorDown();
    return Move::kStay;
  }
  if (key == pf::kKeyHome) {
    if (cursor_col_ != 1) {
      cursor_col_ = 1;
    } else {
      cursor_row_ = kReaderFirstTextRow;
      Redraw(0);
    }
    return Move::kStay;
  }
  if (key == pf::kKeyEnd) {
    Redraw(top_);
    return Move::kStay;
  }
  if (key == pf::kKeyF1) {
    if (env_.help) env_.help(kReaderHelpTopic);
    return Move::kStay;
  }
  if (ch == '+' || key == pf::kKeyGreyPlus || key == pf::kKeyRight) return Plus();
  if (ch == '-' || key == pf::kKeyGreyMinus || key == pf::kKeyLeft) return Minus();
  if (key == pf::kKeyAltK) return MarkMenu(true);
  if (key == pf::kKeyAltT) return MarkMenu(false);
  if (key == pf::kKeyAltQ) {
    EditQuoteBuffer();
    return Move::kStay;
  }
  if (key == pf::kKeyAltA) {
    AnsiView();
    return Move::kStay;
  }
  if (key == pf::kKeyAltS) {
    StealTagline();
    return Move::kStay;
  }
  if (key == pf::kKeyAltF) {
    FillForm();
    return Move::kStay;
  }
  switch (letter) {
    case 'K':
      return FlipMark(mkKilled);
    case 'T':
      return FlipMark(mkTagged);
    case 'Q':
      QuoteLine();
      break;
    case 'R':
    case 'O':
    case 'X':
      Reply(letter);
      break;
    case 'E':
      if (!env_.actions.new_message) {
        Unavailable("Writing a new message");
      } else if (DiskAllows()) {
        env_.actions.new_message(Message());
        AfterAction();
      }
      break;
    case 'F':
      if (!env_.actions.forward) {
        Unavailable("Forwarding");
      } else if (DiskAllows()) {
        env_.actions.forward(Message());
        AfterAction();
      }
      break;
    case 'P':
      if (!env_.actions.print) {
        Unavailable("Printing");
      } else {
        env_.actions.print(Message());
        AfterAction();
      }
      break;
    case 'S':
      Save();
      break;
    case 'D':
      Process();
      break;
    case 'A':
      env_.run.ansi = !env_.run.ansi;
      cursor_row_ = kReaderFirstTextRow;
      Redraw(0);
      break;
    case 'W':
      env_.config.Set(config::kSkipMailDotCommands, !env_.config.Get(config::kSkipMailDotCommands));
      cursor_row_ = kReaderFirstTextRow;
      Redraw(0);
      break;
    default:
      break;
  }
  return Move::kStay;
}

Move Reader::HandleMouse(Key key) {
  if (key == pf::kKeyMouseRight) return HandleKey(pf::kKeyEsc);
  if (key == pf::kKeyMouseMiddle) return HandleKey(pf::kKeyF1);
  if (key != pf::kKeyMouseLeft) return Move::kStay;
  const pf::ScreenPos pos = kit_.mouse().pos;
  if (pos.row == BarRow()) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const ReaderButton& b = buttons_[i];
      if (pos.col < b.column || pos.col >= b.column + b.width) continue;
      if (selected_button_ == static_cast<int>(i)) {
        selected_button_ = -1;
        DrawBar();
        return HandleKey(b.key);
      }
      selected_button_ = static_cast<int>(i);
      DrawBar();
      return Move::kStay;
    }
  }
  return HandleKey(pf::kKeyEnter);
}

Move Reader::Plus() {
  if (position_ < list_.ListCount()) return Move::kNext;
  if (++end_presses_ >= kEndPressesToLeave) return Move::kNextConference;
  env_.Bell();
  return Move::kStay;
}

Move Reader::Minus() {
  if (position_ > 1) return Move::kPrevious;
  env_.Bell();
  return Move::kStay;
}

Move Reader::NextPage(bool enter) {
  if (AtEnd()) {
    if (enter) return Plus();
    env_.Bell();
    return Move::kStay;
  }
  Redraw(next_line_);
  return Move::kStay;
}

void Reader::CursorUp() {
  if (cursor_row_ > kReaderFirstTextRow) {
    --cursor_row_;
  } else {
    std::size_t top = top_;
    while (top > 0 && !Shown(top - 1)) --top;
    if (top == 0) {
      env_.Bell();
      return;
    }
    Redraw(top - 1);
  }
  if (env_.speech && env_.talking_cursor) {
    if (const auto line = LineAtCursor()) env_.Speak(lines_[*line]);
  }
}

void Reader::CursorDown() {
  const int last_row = kReaderFirstTextRow + PageRows() - 1;
  if (cursor_row_ < last_row) {
    ++cursor_row_;
  } else if (!AtEnd()) {
    std::size_t top = top_ + 1;
    while (top < lines_.size() && !Shown(top)) ++top;
    Redraw(top);
  } else {
    env_.Bell();
    return;
  }
  if (env_.speech && env_.talking_cursor) {
    if (const auto line = LineAtCursor()) env_.Speak(lines_[*line]);
  }
}

Move Reader::FlipMark(std::uint8_t bit) {
  index_entry_.Marks = static_cast<std::uint8_t>(index_entry_.Marks ^ bit);
  StoreIndexEntry();
  DrawFlagLine();
  const bool on = (index_entry_.Marks & bit) != 0;
  if (bit == mkKilled) {
    env_.Speak(on ? "MESSAGE MARKED FOR DELETION " : "MESSAGE NOT MARKED FOR DELETION ");
  } else {
    env_.Speak(on ? "MESSAGE TAGGED " : "MESSAGE NOT TAGGED ");
  }
  return AutoAdvance();
}

Move Reader::AutoAdvance() {
  if (!env_.config.Get(config::kAutoAdvanceOnTagMail)) return Move::kStay;
  if (position_ < list_.ListCount()) return Move::kNext;
  // At the last message tagging never leaves the list; it only beeps as '+' does.
  env_.Bell();
  return Move::kStay;
}

void Reader::ChangeAllMarks(std::uint8_t bit, bool set) {
  const std::vector<std::int32_t> numbers = list_.IndexNumbers();
  env_.packet.index.ChangeMarksOfEntries(numbers, bit, set);
  IndexEntry fresh;
  if (env_.packet.index.Get(entry_.IndexNo, fresh) == 0) index_entry_.Marks = fresh.Marks;
  DrawFlagLine();
}

Move Reader::MarkMenu(bool kill) {
  const std::string_view name = kill ? pf::kKillMenuName : pf::kTagMenuName;
  pf::Menu menu;
  bool loaded = false;
  for (const std::filesystem::path& file : env_.menu_files) {
    pf::MenuLoadResult result = pf::LoadMenu(file, name);
    if (result.ok) {
      menu = std::move(result.menu);
      loaded = true;
      break;
    }
  }
  if (!loaded) {
    menu.Add("~This message", kMenuThisMessage);
    menu.Add("~Clear all", kMenuClearAll);
    menu.Add("~Set all", kMenuSetAll);
  }
  const int first_text = kill ? session::text::kKillMenuTitle : session::text::kTagMenuTitle;
  if (!Text(first_text).empty()) menu.title = Text(first_text);
  std::set<char> used;
  for (std::uint32_t key = kMenuThisMessage; key <= kMenuSetAll; ++key) {
    const std::string& label = Text(first_text + static_cast<int>(key));
    if (!label.empty()) menu.SetText(key, MarkedLabel(label, used));
  }
  pf::MenuRunOptions options;
  if (env_.help) options.on_help = [this](std::uint16_t topic) { env_.help(topic); };
  options.show_cursor = env_.speech;
  const pf::MenuResult result = pf::PopUpMenu(kit_, menu, env_.colours.menu, options);
  if (result.outcome != pf::MenuOutcome::kChosen) return Move::kStay;
  const std::uint8_t bit = kill ? mkKilled : mkTagged;
  switch (result.key) {
    case kMenuThisMessage:
      return FlipMark(bit);
    case kMenuClearAll:
      ChangeAllMarks(bit, false);
      env_.Speak(kill ? "ALL KILL MARKS CLEARED " : "ALL TAGS CLEARED ");
      break;
    case kMenuSetAll:
      ChangeAllMarks(bit, true);
      env_.Speak(kill ? "ALL KILL MARKS SET " : "ALL TAGS SET ");
      break;
    default:
      break;
  }
  return Move::kStay;
}

void Reader::QuoteLine() {
  const std::optional<std::size_t> line = LineAtCursor();
  if (!line) {
    env_.Bell();
    return;
  }
  quote_collection_.emplace_back(pf::TrimBlanksRight(lines_[*line]));
}

std::string Reader::QuotePrefixNow() const {
  return QuotePrefix(env_.config.Get(config::kQuoteCharacters), decoded_.header.From);
}

bool Reader::WriteQuoteBuffer() {
  const int code =
      store::WriteQuoteBuffer(env_.work_dir, quote_collection_,
                              env_.config.Get(config::kQuoteWidth), QuotePrefixNow(), EndMarker());
  return code == 0;
}

void Reader::EditQuoteBuffer() {
  if (!env_.actions.edit_file) {
    Unavailable("The editor");
    return;
  }
  WriteQuoteBuffer();
  env_.actions.edit_file(QuoteBufferPath(env_.work_dir), kQuoteBufferTitle);
  AfterAction();
}

void Reader::Reply(char kind) {
  if (!env_.actions.reply) {
    Unavailable("Replying");
    return;
  }
  if (!DiskAllows()) return;
  WriteQuoteBuffer();
  const std::filesystem::path buffer = QuoteBufferPath(env_.work_dir);
  std::filesystem::path start_text;
  if (pf::FileExists(buffer) &&
      pf::AskYesNo(kit_, Text(session::text::kUseQuoteBufferQuestion), true, env_.colours.dialog)) {
    start_text = std::filesystem::absolute(buffer);
  }
  env_.actions.reply(kind, Message(), start_text);
  AfterAction();
}

void Reader::Save() {
  const std::string program = env_.config.Get(config::kSaveFileCabinetProgram);
  if (pf::TrimBlanks(program).empty()) {
    if (!env_.actions.file_in_cabinet) {
      Unavailable("The file cabinet");
    } else if (DiskAllows()) {
      env_.actions.file_in_cabinet(Message());
      AfterAction();
    }
    return;
  }
  if (!DiskAllows()) return;
  ExportAndRun(program, false);
}

void Reader::Process() {
  if (!env_.actions.choose_process_command) {
    Unavailable("Mail processing");
    return;
  }
  std::optional<std::string> command = env_.actions.choose_process_command(Message());
  AfterAction();
  if (!command || pf::TrimBlanks(*command).empty()) return;
  bool no_header = false;
  const std::string upper = pf::Upper(*command);
  if (const std::size_t at = upper.find(kNoHeaderMarker); at != std::string::npos) {
    no_header = true;
    command->erase(at, kNoHeaderMarker.size());
  }
  ExportAndRun(*command, no_header);
}

void Reader::ExportAndRun(std::string command, bool no_header) {
  if (!env_.actions.run_command) {
    Unavailable("Running programs");
    return;
  }
  const std::filesystem::path file = env_.work_dir / std::string(kExportFileName);
  ExportRequest request;
  request.tag = std::string(kReaderExportTag);
  request.no_header = no_header;
  request.date = SortText(decoded_.header.DateWritten);
  request.from = decoded_.header.From;
  request.to = decoded_.header.To;
  request.subject = decoded_.header.Subject;
  request.end_marker = EndMarker();
  if (ExportWithHeader(file, request, lines_) != 0) {
    pf::TimedNotice(kit_, "The message could not be written to " + file.string() + ".");
    return;
  }
  env_.actions.run_command(CommandWithFileName(command, file.string()));
  AfterAction();
}

void Reader::AnsiView() {
  if (!env_.actions.ansi_view) {
    Unavailable("The ANSI viewer");
    return;
  }
  std::vector<std::string> shown;
  for (const std::string& line : lines_) {
    if (line.rfind("---", 0) == 0) break;
    if (IsKludgeLine(line)) continue;
    shown.push_back(line);
  }
  env_.actions.ansi_view(shown);
  AfterAction();
}

void Reader::StealTagline() {
  if (!env_.actions.steal_tagline) {
    Unavailable("Stealing a tagline");
    return;
  }
  const std::optional<std::string> file =
      env_.actions.steal_tagline(kit_.screen().RowText(cursor_row_));
  AfterAction();
  if (file) {
    pf::TimedNotice(kit_, env_.language.Format(session::text::kTaglineStolen, *file),
                    kTaglineNoticeSeconds);
  }
}

void Reader::FillForm() {
  env_.run.form_pending = false;
  if (!env_.actions.fill_form) {
    Unavailable("Filling in forms");
    return;
  }
  const std::string question =
      env_.run.form_name.empty() ? Text(session::text::kFillFormQuestion) : env_.run.form_name;
  if (!pf::AskYesNo(kit_, question, true, env_.colours.dialog)) return;
  const std::filesystem::path file = env_.work_dir / std::string(kFormExportFileName);
  ExportRequest request;
  request.tag = std::string(kReaderExportTag);
  request.date = SortText(decoded_.header.DateWritten);
  request.from = decoded_.header.From;
  request.to = decoded_.header.To;
  request.subject = decoded_.header.Subject;
  request.end_marker = EndMarker();
  if (ExportWithHeader(file, request, lines_) != 0) {
    pf::TimedNotice(kit_, "The message could not be written to " + file.string() + ".");
    return;
  }
  env_.actions.fill_form(file, Message());
  AfterAction();
}

// After another part ran: its windows are gone, a reply may exist now.
void Reader::AfterAction() {
  RefreshReplyMark();
  DrawAll();
}

// ---------------------------------------------------------------------------------------
// Speech keys

bool Reader::SpeechKey(Key key) {
  if (key == pf::kKeyCtrlF) {
    env_.Speak(decoded_.header.From);
  } else if (key == pf::kKeyCtrlT) {
    env_.Speak(decoded_.header.To);
  } else if (key == pf::kKeyCtrlD) {
    env_.Speak(pf::DateText(decoded_.header.DateWritten, 2));
  } else if (key == pf::kKeyCtrlA) {
    env_.Speak(SpokenAttributes(decoded_.header.Attribute));
  } else if (key == pf::CtrlKey('H')) {
    env_.Speak(Summary());
  } else if (key == pf::kKeySpace) {
    if (env_.help) env_.help(kReaderSpeechHelpTopic);
  } else if (key == pf::kKeyCtrlQ) {
    env_.run.talking_quoter = !env_.run.talking_quoter;
    env_.Speak(env_.run.talking_quoter ? "Talking Quoter ON" : "Talking Quoter OFF");
  } else if (key == pf::kKeyCtrlG) {
    env_.run.grammar_mode = !env_.run.grammar_mode;
    env_.Speak(env_.run.grammar_mode ? "Grammer Mode ON" : "Grammer Mode OFF");
  } else if (env_.run.grammar_mode && key == pf::kKeyLeft) {
    cursor_col_ = cursor_col_ <= 1 ? kLineWidth : cursor_col_ - 1;
  } else if (env_.run.grammar_mode && key == pf::kKeyRight) {
    cursor_col_ = cursor_col_ >= kLineWidth ? 1 : cursor_col_ + 1;
  } else if (env_.run.grammar_mode &&
             (key == pf::kKeyCtrlW || key == pf::kKeyCtrlS || key == pf::kKeyCtrlP)) {
    SpeakScreen(key);
  } else {
    return false;
  }
  return true;
}

void Reader::SpeakScreen(Key key) {
  const pf::Screen& screen = kit_.screen();
  const int last_row = LastTextRow();
  if (key == pf::kKeyCtrlP) {
    for (int row = cursor_row_; row <= last_row; ++row) {
      const std::string text(pf::TrimBlanksRight(screen.RowText(row)));
      if (text.empty()) break;
      env_.Speak(text + " ");
    }
    return;
  }
  // The text from the cursor on, row after row.
  std::string text;
  for (int row = cursor_row_; row <= last_row; ++row) {
    const std::string line = screen.RowText(row);
    text += row == cursor_row_ ? line.substr(static_cast<std::size_t>(cursor_col_ - 1)) : line;
  }
  if (key == pf::kKeyCtrlW) {
    env_.Speak(text.substr(0, text.find(' ')));
    return;
  }
  std::size_t end = text.size();
  const std::string marker = Text(session::text::kEndOfMessageMarker);
  if (!marker.empty()) end = std::min(end, text.find(marker));
  for (std::size_t i = 0; i + 1 < end; ++i) {
    if (std::string_view(".!?:;").find(text[i]) != std::string_view::npos && text[i + 1] == ' ') {
      end = i + 1;
      break;
    }
  }
  const std::string sentence = text.substr(0, end);
  for (std::size_t at = 0; at < sentence.size(); at += kSpeechPieceLength) {
    env_.Speak(sentence.substr(at, kSpeechPieceLength));
  }
}

// ---------------------------------------------------------------------------------------
// Helpers

bool Reader::DiskAllows() {
  const std::uint64_t free = env_.free_disk ? env_.free_disk() : pf::FreeDiskSpace(env_.work_dir);
  if (free < kLowDiskRefusalBytes) {
    Report(session::ReportKind::kProblem, session::problem::kNoDiskSpace);
    return false;
  }
  if (free < kLowDiskWarningBytes) {
    Report(session::ReportKind::kWarning, session::problem::kLowDiskSpace);
  }
  return true;
}

void Reader::Report(session::ReportKind kind, int number, std::string_view text) {
  if (env_.report) {
    env_.report(kind, number, text);
  } else {
    std::string notice = "PROBLEM # " + std::to_string(number);
    if (!text.empty()) notice += ": " + std::string(text);
    pf::TimedNotice(kit_, notice);
  }
}

void Reader::Unavailable(std::string_view feature) {
  pf::TimedNotice(kit_, std::string(feature) + " comes with a later version of the reader.");
}

}  // namespace

// ---------------------------------------------------------------------------------------

ReaderColours ReaderColours::From(const config::ColourRecord& record) {
  ReaderColours c;
  c.label = record.Get(config::kReaderLabelColour);
  c.name = record.Get(config::kReaderNameColour);
  c.right_half = record.Get(config::kReaderRightHalfColour);
  c.flags = record.Get(config::kReaderFlagsColour);
  c.replied = record.Get(config::kReaderRepliedColour);
  c.text = record.Get(config::kReaderTextColour);
  c.quote = record.Get(config::kReaderQuoteColour);
  c.kludge = record.Get(config::kReaderKludgeColour);
  c.highlight = record.Get(config::kReaderHighlightColour);
  c.bar = record.Get(config::kReaderButtonBarColour);
  c.button = record.Get(config::kReaderButtonColour);
  c.selected_button = record.Get(config::kReaderSelectedButtonColour);
  c.dialog = record.Get(config::kDialogColours);
  c.menu = record.Get(config::kMenuColours);
  return c;
}

void ReaderRunState::InitFrom(const config::ConfigRecord& config) {
  if (initialised) return;
  initialised = true;
  ansi = config.Get(config::kTurnOnAnsiMail);
  talking_quoter = config.Get(config::kUseReaderTalkingQuoter);
  grammar_mode = config.Get(config::kUseReaderGrammerMode);
}

void ReaderEnvironment::Bell() const {
  if (bell) {
    bell();
  } else {
    kit.screen().Bell();
  }
}

void ReaderEnvironment::Speak(std::string_view text) const {
  if (speech && speak) speak(text);
}

ReadOutcome ReadMessages(ReaderEnvironment& env, MessageList& list, std::int32_t position,
                         bool personal) {
  if (list.ListCount() == 0) return ReadOutcome{kLeftList, position};
  return Reader(env, list, personal).Run(position);
}

ReaderNames HeaderNames(const MsgHeader& header, bool netmail_area, std::uint8_t packet_type) {
  ReaderNames names{header.From, header.To};
  if (netmail_area && packet_type != kPacketQwk) {
    names.from += " " + AddressText(header.OrigZone, header.OrigNet, header.OrigNode);
    if (packet_type == kPacketOpp) {
      names.to += " " + AddressText(header.DestZone, header.DestNet, header.DestNode);
    }
  }
  names.from = pf::Cut(names.from, kReaderNameWidth);
  names.to = pf::Cut(names.to, kReaderNameWidth);
  return names;
}

std::string ShownSubject(std::string_view subject) {
  if (subject.size() >= kSubjectShortenFrom) {
    return std::string(subject.substr(0, kSubjectShortLength)) + "...";
  }
  return std::string(subject);
}

ReplyMark FindReplyMark(const std::filesystem::path& work_dir, std::string_view reply_key) {
  if (reply_key.empty()) return ReplyMark::kNone;
  if (pf::FindNoCase(work_dir, "!R" + std::string(reply_key))) return ReplyMark::kReplied;
  if (pf::FindNoCase(work_dir, "$R" + std::string(reply_key))) return ReplyMark::kHeld;
  return ReplyMark::kNone;
}

std::string ReplyMarkText(ReplyMark mark) {
  switch (mark) {
    case ReplyMark::kReplied:
      return "YOU REPLIED";
    case ReplyMark::kHeld:
      return "HELD REPLY ";
    case ReplyMark::kNone:
      break;
  }
  return std::string(11, ' ');
}

std::array<std::string, 3> HeaderRows(const HeaderFacts& facts) {
  const std::array<std::string, 3> left{
      "FROM:    " + pf::Fit(facts.names.from, kFromWidth),
      "TO:      " + pf::Fit(facts.names.to, kToWidth),
      "SUBJECT: " + pf::Fit(ShownSubject(facts.subject), kSubjectWidth),
  };
  const std::string place = std::to_string(facts.position) + " of " + std::to_string(facts.count);
  const std::array<std::string, 3> right{
      "Area # " + pf::Cut(std::to_string(facts.conference), kAreaNumberWidth) + " " +
          facts.short_name,
      "MSG# " + std::to_string(facts.number) + ", " + pf::DateText(facts.date_written, 2),
      (facts.personal ? "Personal Msg # " : "Reading # ") + place,
  };
  std::array<std::string, 3> rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = std::string(kLineWidth, ' ');
    Place(rows[i], 1, left[i]);
    Place(rows[i], kRightColumn, pf::Fit(right[i], kRightWidth));
  }
  return rows;
}

std::string FlagLine(const MsgHeader& header, std::uint8_t marks, ReplyMark reply) {
  std::string line(kLineWidth, ' ');
  if (header.NextReply != 0) Place(line, 1, "Reply AT #" + std::to_string(header.NextReply));
  if (header.ReplyTo != 0) Place(line, 17, "Reply TO #" + std::to_string(header.ReplyTo));
  if ((marks & mkTagged) != 0) Place(line, 32, "TM");
  if ((marks & mkKilled) != 0) Place(line, 34, "KM");
  struct Flag {
    std::uint16_t bit;
    std::size_t column;
    std::string_view text;
  };
  static constexpr std::array<Flag, 6> kFlags{{{atPrivate, 37, "PRIVATE"},
                                               {atReceived, 48, "RCVD"},
                                               {atFileAttached, 53, "FA"},
                                               {atFileRequest, 56, "FR"},
                                               {atCrash, 59, "CR"},
                                               {atGroup, 62, "GROUP"}}};
  for (const Flag& flag : kFlags) {
    if ((header.Attribute & flag.bit) != 0) Place(line, flag.column, flag.text);
  }
  Place(line, kReplyMarkColumn, ReplyMarkText(reply));
  return line;
}

std::string SpokenAttributes(std::uint16_t attribute) {
  std::string text = (attribute & atPrivate) != 0 ? "PRIVATE " : "PUBLIC ";
  if ((attribute & atReceived) != 0) text += "RECIEVED ";
  if ((attribute & atFileAttached) != 0) text += "FILE ATTACHED ";
  if ((attribute & atFileRequest) != 0) text += "FILE REQUESTED ";
  if ((attribute & atCrash) != 0) text += "CRASH MAIL ";
  if ((attribute & atGroup) != 0) text += "GROUP MESSAGE ";
  return text;
}

std::string SpokenSummary(std::string_view header_template, const HeaderFacts& facts,
                          std::uint8_t status, std::uint16_t attribute) {
  const std::array<std::pair<std::string_view, std::string>, 7> fields{{
      {"%AREA", std::to_string(facts.conference)},
      {"%FORUM", facts.short_name},
      {"%NUM", std::to_string(facts.number)},
      {"%FROM", facts.names.from},
      {"%TO", facts.names.to},
      {"%SUB", facts.subject},
      {"%DATE", pf::DateText(facts.date_written, 2)},
  }};
  std::string text;
  for (std::size_t i = 0; i < header_template.size();) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      if (header_template.substr(i, name.size()) == name) {
        text += value;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += header_template[i++];
  }
  if ((status & stReplied) != 0) {
    text += "You Replied. ";
  } else if ((status & stRead) != 0) {
    text += "Already Red By You. ";
  }
  return text + SpokenAttributes(attribute);
}

std::vector<ReaderButton> ReaderButtons(const session::LanguageTable& language) {
  using namespace session::text;
  struct Fixed {
    int text;
    int column;
    int width;
    Key key;
  };
  static constexpr std::array<Fixed, 7> kFixed{{{kReaderButtonPgDn, 44, 6, pf::kKeyPgDn},
                                                {kReaderButtonPgUp, 51, 6, pf::kKeyPgUp},
                                                {kReaderButtonNext, 58, 3, pf::CharKey('+')},
                                                {kReaderButtonPrevious, 62, 3, pf::CharKey('-')},
                                                {kReaderButtonDown, 66, 3, pf::kKeyDown},
                                                {kReaderButtonUp, 70, 3, pf::kKeyUp},
                                                {kReaderButtonEsc, 74, 6, pf::kKeyEsc}}};
  std::vector<ReaderButton> buttons;
  for (int i = 0; i < 6; ++i) {
    const std::string& label = language.Fetch(kReaderButton1 + i);
    const Key key = label.empty()
                        ? pf::kKeyNone
                        : pf::CharKey(static_cast<std::uint8_t>(pf::ToUpper(label.front())));
    buttons.push_back(ReaderButton{label, 2 + 7 * i, 6, key});
  }
  for (const Fixed& f : kFixed) {
    buttons.push_back(ReaderButton{language.Fetch(f.text), f.column, f.width, f.key});
  }
  return buttons;
}

std::string CommandWithFileName(std::string_view command, std::string_view file) {
  const std::string word = config::QuoteArgument(file);
  std::string out;
  for (std::size_t i = 0; i < command.size();) {
    if (command.substr(i, 2) == "%1") {
      out += word;
      i += 2;
    } else {
      out += command[i++];
    }
  }
  return out;
}

}  // namespace poread::store
