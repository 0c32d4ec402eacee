/*
 * Shows messages of a list one after another in a full-width window and reports where the user
 * stopped. ReadMessages builds the state for one visit, and Run repeats three steps for each
 * message: Arrive loads and draws it, Loop handles keys until one of them asks for a move, and
 * Leave marks it read and drops its text. The move decides whether Run steps to a neighbouring
 * message or ends. The state object is shared by these steps and by the drawing and key helpers,
 * while settings that outlive a visit are in the environment's run state.
 */
#include "store/reader/message_reader.h"

#include <algorithm>
#include <system_error>

#include "platform/kit/notice.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "store/reader/message_reader/button_bar.h"
#include "store/reader/message_reader/header_rows.h"
#include "store/reader/message_reader/message_actions.h"
#include "store/reader/message_reader/reader_keys.h"
#include "store/reader/message_reader/reader_state.h"
#include "store/reader/message_reader/text_page.h"
#include "store/reader/quoting.h"

namespace poread::store {
namespace {

namespace pf = platform;
using pf::Key;

// Shows the message at `r.position`: read from the bundle, decoded, its header, bar and
// first page drawn (and spoken). False when it cannot be read.
bool Arrive(ReaderState& r) {
  ReaderEnvironment& env = r.env;
  // What belongs to the previous message is cleared first, so that its collected quotes, waiting
  // key and form do not carry over to this one.
  r.end_presses = 0;
  r.bar.selected = -1;
  r.quote_collection.clear();
  r.pending_key.reset();
  env.run.form_pending = false;
  env.run.form_name.clear();
  std::error_code ignored;
  // The error code overload keeps a missing quote file, the usual case, from throwing.
  std::filesystem::remove(QuoteBufferPath(env.work_dir), ignored);

  r.entry = r.list.At(r.position);
  r.index_entry = IndexEntry{};
  env.packet.index.Get(r.entry.IndexNo, r.index_entry);
  // Noted before the read, so a message that turns out to be unreadable still becomes the last one
  // visited.
  env.packet.LastConference = r.entry.Conference;
  env.packet.LastMessage = r.entry.MsgNumber;

  MsgBuffer buffer;
  const BundleResult read = env.packet.bundle.ReadMessage(r.entry.BundlePos, r.entry.Conference,
                                                          r.entry.MsgNumber, buffer);
  if (!read.ok()) {
    // A lack of memory gets its own notice in addition to the general problem report, which names
    // the list position and not the message number.
    if (read.notice == NoticeKind::kLowMemory) {
      pf::LowMemoryNotice(r.kit, read.text, pf::FreeMemory());
    }
    r.Report(session::ReportKind::kProblem, session::problem::kMessageUnreadable,
             std::to_string(r.position));
    return false;
  }
  // Works on a copy, so the choices made for this message do not change the environment's decode
  // options.
  DecodeOptions options = env.decode;
  options.family = env.packet.family();
  options.hide_kludges = env.config.Get(config::kSkipMailKludgeLines);
  options.show_seen_by = env.config.Get(config::kDisplaySeenByLine);
  options.output_file.clear();
  // The character set has to be known before decoding, while the long header texts are applied to
  // the decoded header afterwards and before HeaderNames reads it.
  options.charset = env.packet.long_headers.CharsetOf(r.entry.BundlePos);
  r.decoded = DecodeMessage(buffer, options);
  env.packet.long_headers.Apply(r.entry.BundlePos, r.decoded.header);  // HEADERS.DAT's texts
  buffer.Free();
  r.lines.clear();
  for (const MessageLine& line : r.decoded.lines) r.lines.push_back(line.text);

  const bool netmail =
      (env.packet.conferences.PacketAttrOf(r.entry.Conference) & paNetmailArea) != 0;
  r.names = HeaderNames(r.decoded.header, netmail, env.packet.description.PacketType);
  r.short_name = ShortName(env.packet.conferences, r.entry.Conference).short_name;
  r.RefreshReplyMark();
  r.page.quoter.Reset(r.decoded.header.From, r.decoded.header.To);

  // Upper-casing To makes the match ignore case. The last test keeps an empty To from matching an
  // empty user name.
  if (env.config.Get(config::kDirectMailBeeper) &&
      pf::Upper(pf::TrimBlanks(r.decoded.header.To)) ==
          pf::TrimBlanks(env.packet.description.UserNameUpper) &&
      !pf::TrimBlanks(r.decoded.header.To).empty()) {
    if (env.personal_mail_sound) {
      env.personal_mail_sound();
    } else {
      env.Bell();
    }
  }

  r.page.top = 0;
  r.page.cursor_row = r.FirstTextRow();
  r.page.cursor_col = 1;
  env.CloseScriptWindows();
  DrawHeader(r);
  DrawButtonBar(r);
  if (env.speech) {
    env.Speak(r.Summary());
  }
  // A key handed back by DrawPage is kept for Loop, which handles it before asking for another.
  r.pending_key = DrawPage(r, env.speech && env.speak_first_page);
  PlaceCursor(r);
  return true;
}

// Leaving a message marks it read, in the index and in the list.
void Leave(ReaderState& r) {
  // Runs only after a successful Arrive, so a message that could not be shown is not marked read.
  r.env.CloseScriptWindows();
  // The bit is added to the status, so other flags such as the replied mark survive.
  r.index_entry.Status = static_cast<std::uint8_t>(r.index_entry.Status | stRead);
  r.StoreIndexEntry();
  r.decoded = DecodedMessage{};
  r.lines.clear();
  r.page.row_lines.clear();
}

ReaderMove Loop(ReaderState& r) {
  for (;;) {
    // A pending form is filled before the next key is taken.
    if (r.env.run.form_pending) FillForm(r);
    Key key = pf::kKeyNone;
    if (r.pending_key) {
      key = *r.pending_key;
      r.pending_key.reset();
    } else if (r.env.run.keep_script_windows && !AtEnd(r)) {
      // A scripted message plays through while no key is waiting.
      key = r.kit.PollKey();
      if (key == pf::kKeyNone) {
        // Without a key the next page follows at once. At the end of the message the condition
        // above fails, and the loop waits for a key as usual.
        ShowPageFrom(r, r.page.next_line);
        continue;
      }
    } else {
      key = r.kit.WaitKey();
    }
    const ReaderMove move = HandleReaderKey(r, key);
    if (move != ReaderMove::kStay) return move;
    PlaceCursor(r);
  }
}

// Ends on a move other than next or previous, or at a message that cannot be read; in that case
// the exit code stays kLeftList and the position is that message's.
ReadOutcome Run(ReaderState& r, std::int32_t position) {
  r.env.run.InitFrom(r.env.config);
  r.bar.buttons = ReaderButtons(r.env.language);
  // Needs a list that is not empty, because std::clamp requires the lower bound not to exceed the
  // upper; ReadMessages checks this.
  r.position = std::clamp<std::int32_t>(position, 1, r.list.ListCount());
  pf::ScopedWindow window(
      r.kit.windows(), pf::ScreenRect{1, 1, r.ReaderRows(), pf::kScreenCols},
      pf::kWinClear | pf::kWinSaveBeneath,
      pf::WindowColors{r.env.colours.text, r.env.colours.text, r.env.colours.text});
  const pf::CursorShape shape = r.kit.screen().Shape();
  r.kit.screen().SetCursorShape(pf::CursorShape::kUnderline);
  ReadOutcome outcome{kLeftList, r.position};
  for (;;) {
    if (!Arrive(r)) break;
    const ReaderMove move = Loop(r);
    Leave(r);
    if (move == ReaderMove::kNext) {
      ++r.position;
    } else if (move == ReaderMove::kPrevious) {
      --r.position;
    } else {
      // This code differs from kLeftList, so the message list passes it on and closes too.
      if (move == ReaderMove::kNextConference) outcome.exit_code = kNextConference;
      break;
    }
  }
  // The list screen puts its bar on this position when the reader returns to it.
  outcome.position = r.position;
  r.kit.screen().SetCursorShape(shape);
  return outcome;
}

}  // namespace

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
  // Run calls this at each visit, but the configuration is taken over only the first time, so
  // later changes to these switches last as long as the run state does.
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
  // Needs both speech switched on and a speak function, so callers may call it without testing
  // either.
  if (speech && speak) speak(text);
}

ReadOutcome ReadMessages(ReaderEnvironment& env, MessageList& list, std::int32_t position,
                         bool personal) {
  if (list.ListCount() == 0) return ReadOutcome{kLeftList, position};
  ReaderState state(env, list, personal);
  return Run(state, position);
}

}  // namespace poread::store
