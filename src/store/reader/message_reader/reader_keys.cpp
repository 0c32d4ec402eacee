/*
 * Turns one key press or mouse click into an action and an answer telling the caller where to go
 * next. HandleReaderKey upper-cases letters and walks a fixed table from the top, running the
 * first row that matches the key and the present speech and grammar modes. Mouse rows feed an
 * equivalent key back through the same lookup. Actions change the shared reader state, and those
 * that keep the message on screen answer kStay; moving to another message is left to the caller.
 */
#include "store/reader/message_reader/reader_keys.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/dos_time.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/reader/message_reader/button_bar.h"
#include "store/reader/message_reader/header_rows.h"
#include "store/reader/message_reader/mark_menus.h"
#include "store/reader/message_reader/message_actions.h"
#include "store/reader/message_reader/quote_collection.h"
#include "store/reader/message_reader/reader_state.h"
#include "store/reader/message_reader/text_page.h"

namespace poread::store {
namespace {

namespace pf = platform;
using pf::Key;
using Move = ReaderMove;

// The longest piece of a sentence handed to the speech output in one call.
constexpr std::size_t kSpeechPieceLength = 250;
constexpr int kLineWidth = pf::kScreenCols;

// ---------------------------------------------------------------------------------------
// Moving through the text and the list

Move Plus(ReaderState& r, Key) {
  if (r.position < r.list.ListCount()) return Move::kNext;
  // Enter at the end of the text comes through here as well, so it counts towards leaving just
  // like '+'. Presses below the limit only beep.
  if (++r.end_presses >= kEndPressesToLeave) return Move::kNextConference;
  r.env.Bell();
  return Move::kStay;
}

Move Minus(ReaderState& r, Key) {
  // Positions count from 1, so the first message has nothing before it.
  if (r.position > 1) return Move::kPrevious;
  r.env.Bell();
  return Move::kStay;
}

// Enter at the end of the text goes on to the next message; PgDn only beeps there.
Move NextPage(ReaderState& r, Key key) {
  if (AtEnd(r)) {
    if (key == pf::kKeyEnter) return Plus(r, key);
    r.env.Bell();
    return Move::kStay;
  }
  // next_line is where the page on screen stopped, so the new page starts with the first line not
  // yet shown.
  ShowPageFrom(r, r.page.next_line);
  return Move::kStay;
}

Move PageBack(ReaderState& r, Key) {
  if (!PreviousPage(r)) r.env.Bell();
  return Move::kStay;
}

Move Up(ReaderState& r, Key) {
  CursorUp(r);
  return Move::kStay;
}

Move Down(ReaderState& r, Key) {
  CursorDown(r);
  return Move::kStay;
}

Move Home(ReaderState& r, Key) {
  // The first press from column 7 only returns to column 1. A press in column 1 goes to the top of
  // the text.
  if (r.page.cursor_col != 1) {
    r.page.cursor_col = 1;
  } else {
    r.page.cursor_row = r.FirstTextRow();
    ShowPageFrom(r, 0);
  }
  return Move::kStay;
}

Move End(ReaderState& r, Key) {
  ShowPageFrom(r, r.page.top);
  return Move::kStay;
}

Move Leave(ReaderState&, Key) {
  return Move::kLeave;
}

Move Help(ReaderState& r, Key) {
  if (r.env.help) r.env.help(kReaderHelpTopic);
  return Move::kStay;
}

// A switch that changes how the text is drawn shows it again from its start.
Move FromTheStart(ReaderState& r) {
  // Script windows belong to the old drawing, so they are closed before the text is drawn anew.
  r.env.CloseScriptWindows();
  r.page.cursor_row = r.FirstTextRow();
  ShowPageFrom(r, 0);
  return Move::kStay;
}

Move SwitchAnsi(ReaderState& r, Key) {
  // ANSI display also takes one row from the page (ReaderState::PageRows), so the old page limits
  // no longer hold.
  r.env.run.ansi = !r.env.run.ansi;
  return FromTheStart(r);
}

Move SwitchDotCommands(ReaderState& r, Key) {
  r.env.config.Set(config::kSkipMailDotCommands, !r.env.config.Get(config::kSkipMailDotCommands));
  return FromTheStart(r);
}

// ---------------------------------------------------------------------------------------
// The mouse

Move LeftClick(ReaderState& r, Key) {
  // No key comes back for a click outside the buttons, and it then acts as Enter. A button's key
  // goes through the full lookup, so it behaves exactly as if typed.
  const std::optional<Key> pressed = ClickButtonBar(r, r.kit.mouse().pos);
  if (!pressed) return HandleReaderKey(r, pf::kKeyEnter);
  return HandleReaderKey(r, *pressed);
}

Move RightClick(ReaderState& r, Key) {
  return HandleReaderKey(r, pf::kKeyEsc);
}

Move MiddleClick(ReaderState& r, Key) {
  return HandleReaderKey(r, pf::kKeyF1);
}

// ---------------------------------------------------------------------------------------
// Marks, quotes and the other parts' actions

Move Kill(ReaderState& r, Key) {
  return FlipMark(r, mkKilled);
}

Move Tag(ReaderState& r, Key) {
  return FlipMark(r, mkTagged);
}

Move KillMenu(ReaderState& r, Key) {
  return MarkMenu(r, true);
}

Move TagMenu(ReaderState& r, Key) {
  return MarkMenu(r, false);
}

// The actions that stay on the message.
template <void (*action)(ReaderState&)>
Move Stay(ReaderState& r, Key) {
  action(r);
  return Move::kStay;
}

Move ReplyKey(ReaderState& r, Key key) {
  // The key arrives upper-cased, so the kind is 'R', 'O' or 'X' whichever case was typed.
  Reply(r, static_cast<char>(pf::KeyChar(key)));
  return Move::kStay;
}

// ---------------------------------------------------------------------------------------
// Speech

template <typename Text>
Move Say(ReaderState& r, Text text) {
  // Returning the move here lets a table row speak and answer in a single expression.
  r.env.Speak(text);
  return Move::kStay;
}

Move SpeechHelp(ReaderState& r, Key) {
  if (r.env.help) r.env.help(kReaderSpeechHelpTopic);
  return Move::kStay;
}

Move SwitchTalkingQuoter(ReaderState& r, Key) {
  r.env.run.talking_quoter = !r.env.run.talking_quoter;
  return Say(r, r.env.run.talking_quoter ? "Talking Quoter ON" : "Talking Quoter OFF");
}

Move SwitchGrammarMode(ReaderState& r, Key) {
  r.env.run.grammar_mode = !r.env.run.grammar_mode;
  return Say(r, r.env.run.grammar_mode ? "Grammer Mode ON" : "Grammer Mode OFF");
}

Move ColumnLeft(ReaderState& r, Key) {
  // Columns run from 1 to kLineWidth, and stepping off one edge lands on the other; the row stays
  // the same.
  r.page.cursor_col = r.page.cursor_col <= 1 ? kLineWidth : r.page.cursor_col - 1;
  return Move::kStay;
}

Move ColumnRight(ReaderState& r, Key) {
  r.page.cursor_col = r.page.cursor_col >= kLineWidth ? 1 : r.page.cursor_col + 1;
  return Move::kStay;
}

// Ctrl-P: the rows from the cursor down to the next empty one. Ctrl-W: the word from the
// cursor. Ctrl-S: the sentence from the cursor, up to the end marker, in pieces.
Move SpeakScreen(ReaderState& r, Key key) {
  const pf::Screen& screen = r.kit.screen();
  const int last_row = r.LastTextRow();
  const int cursor_row = r.page.cursor_row;
  if (key == pf::kKeyCtrlP) {
    for (int row = cursor_row; row <= last_row; ++row) {
      const std::string text(pf::TrimBlanksRight(screen.RowText(row)));
      // A row of blanks is empty once trimmed, and ends the paragraph. If the cursor is on such a
      // row, nothing is spoken.
      if (text.empty()) break;
      r.env.Speak(text + " ");
    }
    return Move::kStay;
  }
  std::string text;
  for (int row = cursor_row; row <= last_row; ++row) {
    const std::string line = screen.RowText(row);
    // Columns count from 1 and string positions from 0, so column 5 starts at index 4. The rows
    // below are taken whole, which lets a sentence run over several rows.
    text += row == cursor_row ? line.substr(static_cast<std::size_t>(r.page.cursor_col - 1)) : line;
  }
  // Without a blank, find gives npos and substr returns all the remaining text.
  if (key == pf::kKeyCtrlW) return Say(r, text.substr(0, text.find(' ')));
  std::size_t end = text.size();
  const std::string marker = r.Text(session::text::kEndOfMessageMarker);
  // A marker that is not on the screen gives npos, the largest value, so min keeps the full
  // length.
  if (!marker.empty()) end = std::min(end, text.find(marker));
  for (std::size_t i = 0; i + 1 < end; ++i) {
    // The mark must be followed by a blank, so "3.5" does not end a sentence. In "Hi. Bye" the
    // match at index 2 sets the end to 3, and "Hi." is spoken.
    if (std::string_view(".!?:;").find(text[i]) != std::string_view::npos && text[i + 1] == ' ') {
      end = i + 1;
      break;
    }
  }
  const std::string sentence = text.substr(0, end);
  // A sentence of 600 characters is spoken as pieces of 250, 250 and 100.
  for (std::size_t at = 0; at < sentence.size(); at += kSpeechPieceLength) {
    r.env.Speak(sentence.substr(at, kSpeechPieceLength));
  }
  return Move::kStay;
}

// ---------------------------------------------------------------------------------------
// The table

constexpr std::uint8_t kSpeech = kKeyNeedsSpeech;
// Both bits must be met, so these rows do not count when speech is off, even if grammar mode was
// left on.
constexpr std::uint8_t kGrammar = kKeyNeedsSpeech | kKeyNeedsGrammarMode;
constexpr std::uint8_t kAny = kKeyAnyTime;

// Row order matters, because Left and Right appear twice. In grammar mode with speech on they move
// the cursor by a column; otherwise those rows are passed over and the later ones change the
// message. A new row for a key already listed must stand above any kAny row for it, or it is never
// reached.
const std::vector<ReaderKey>& Table() {
  static const std::vector<ReaderKey> keys = {
      // Speech first: while it is on, its keys are its own.
      {pf::kKeyCtrlF, kSpeech, [](ReaderState& r, Key) { return Say(r, r.decoded.header.From); }},
      {pf::kKeyCtrlT, kSpeech, [](ReaderState& r, Key) { return Say(r, r.decoded.header.To); }},
      {pf::kKeyCtrlD, kSpeech,
       [](ReaderState& r, Key) { return Say(r, pf::DateText(r.decoded.header.DateWritten, 2)); }},
      {pf::kKeyCtrlA, kSpeech,
       [](ReaderState& r, Key) { return Say(r, SpokenAttributes(r.decoded.header.Attribute)); }},
      {pf::CtrlKey('H'), kSpeech, [](ReaderState& r, Key) { return Say(r, r.Summary()); }},
      {pf::kKeySpace, kSpeech, SpeechHelp},
      {pf::kKeyCtrlQ, kSpeech, SwitchTalkingQuoter},
      {pf::kKeyCtrlG, kSpeech, SwitchGrammarMode},
      {pf::kKeyLeft, kGrammar, ColumnLeft},
      {pf::kKeyRight, kGrammar, ColumnRight},
      {pf::kKeyCtrlW, kGrammar, SpeakScreen},
      {pf::kKeyCtrlS, kGrammar, SpeakScreen},
      {pf::kKeyCtrlP, kGrammar, SpeakScreen},
      // The mouse.
      {pf::kKeyMouseLeft, kAny, LeftClick},
      {pf::kKeyMouseRight, kAny, RightClick},
      {pf::kKeyMouseMiddle, kAny, MiddleClick},
      // Moving.
      {pf::kKeyEsc, kAny, Leave},
      {pf::kKeyEnter, kAny, NextPage},
      {pf::kKeyPgDn, kAny, NextPage},
      {pf::kKeyPgUp, kAny, PageBack},
      {pf::kKeyUp, kAny, Up},
      {pf::kKeyDown, kAny, Down},
      {pf::kKeyHome, kAny, Home},
      {pf::kKeyEnd, kAny, End},
      {pf::kKeyF1, kAny, Help},
      {pf::CharKey('+'), kAny, Plus},
      {pf::kKeyGreyPlus, kAny, Plus},
      {pf::kKeyRight, kAny, Plus},
      {pf::CharKey('-'), kAny, Minus},
      {pf::kKeyGreyMinus, kAny, Minus},
      {pf::kKeyLeft, kAny, Minus},
      // Marks.
      {pf::CharKey('K'), kAny, Kill},
      {pf::CharKey('T'), kAny, Tag},
      {pf::kKeyAltK, kAny, KillMenu},
      {pf::kKeyAltT, kAny, TagMenu},
      // Quoting, and the other parts' actions.
      {pf::CharKey('Q'), kAny, Stay<CollectQuoteLine>},
      {pf::kKeyAltQ, kAny, Stay<EditQuoteBuffer>},
      {pf::CharKey('R'), kAny, ReplyKey},
      {pf::CharKey('O'), kAny, ReplyKey},
      {pf::CharKey('X'), kAny, ReplyKey},
      {pf::CharKey('E'), kAny, Stay<WriteNewMessage>},
      {pf::CharKey('F'), kAny, Stay<Forward>},
      {pf::CharKey('P'), kAny, Stay<Print>},
      {pf::CharKey('S'), kAny, Stay<SaveMessage>},
      {pf::CharKey('D'), kAny, Stay<ProcessMessage>},
      {pf::kKeyAltA, kAny, Stay<ViewAnsi>},
      {pf::kKeyAltS, kAny, Stay<StealTagline>},
      {pf::kKeyAltF, kAny, Stay<FillForm>},
      // Display switches.
      {pf::CharKey('A'), kAny, SwitchAnsi},
      {pf::CharKey('W'), kAny, SwitchDotCommands},
  };
  return keys;
}

bool NeedsMet(const ReaderState& r, std::uint8_t needs) {
  // A row with no need bits passes both tests.
  if ((needs & kKeyNeedsSpeech) != 0 && !r.env.speech) return false;
  if ((needs & kKeyNeedsGrammarMode) != 0 && !r.env.run.grammar_mode) return false;
  return true;
}

}  // namespace

std::span<const ReaderKey> ReaderKeys() {
  return Table();
}

ReaderMove HandleReaderKey(ReaderState& r, Key key) {
  // Typed letters count in either case.
  if (pf::IsCharKey(key)) {
    // Table rows hold letters in upper case, so a lower-case key would match none of them. Keys
    // that are not characters are left alone.
    key = pf::CharKey(static_cast<std::uint8_t>(pf::ToUpper(static_cast<char>(pf::KeyChar(key)))));
  }
  for (const ReaderKey& row : Table()) {
    // Unmet needs do not end the search; a later row for the same key may still take it.
    if (row.key == key && NeedsMet(r, row.needs)) return row.act(r, key);
  }
  return Move::kStay;
}

}  // namespace poread::store
