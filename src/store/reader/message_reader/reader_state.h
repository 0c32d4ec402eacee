#pragma once
// The state of one run of the message reader, shared by the reader's parts in this folder:
// the environment, the message list and the message on screen, the page of its text, the
// button bar and the lines picked for quoting. Each part's header says what it draws and
// changes; message_reader.cpp arrives at messages, leaves them and runs the key loop.
//
// Rows and columns are 1-based screen positions, list positions are 1-based, line numbers
// are 0-based indexes into `lines`. The state refers to the environment and the list,
// which outlive it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "session/services/problem_report.h"
#include "store/lists/message_list.h"
#include "store/messages/message_decoder.h"
#include "store/reader/message_reader.h"
#include "store/reader/message_reader/button_bar.h"
#include "store/reader/message_reader/header_rows.h"
#include "store/reader/message_reader/text_page.h"

namespace poread::store {

/// Where the reader goes after a key.
enum class ReaderMove : std::uint8_t { kStay, kNext, kPrevious, kLeave, kNextConference };

struct ReaderState {
  ReaderState(ReaderEnvironment& env_in, MessageList& list_in, bool personal_in)
      : env(env_in), list(list_in), personal(personal_in), kit(env_in.kit) {}

  ReaderEnvironment& env;
  MessageList& list;
  bool personal;  ///< reading the personal-mail list
  platform::Kit& kit;

  // The message on screen.
  std::int32_t position = 1;
  ListEntry entry;
  IndexEntry index_entry;
  DecodedMessage decoded;
  std::vector<std::string> lines;  ///< the decoded text, one line each
  ReaderNames names;
  std::string short_name;  ///< of the message's conference
  ReplyMark reply_mark = ReplyMark::kNone;

  TextPage page;
  ButtonBar bar;
  std::vector<std::string> quote_collection;  ///< lines picked with Q
  int end_presses = 0;                        ///< '+' presses at the last message
  /// A key that stopped the talking quoter; the loop takes it before waiting.
  std::optional<platform::Key> pending_key;

  // Screen geometry. The reader uses every row but the last; the button bar stands below
  // the text, or above the header when the scroll bar is set at the top, which moves the
  // header and the text one row down. PageRows: the text rows of a page (one fewer in
  // ANSI mode).
  int HeaderRow() const { return env.scroll_bar_top ? 2 : 1; }
  int FirstTextRow() const { return kReaderFirstTextRow + HeaderRow() - 1; }
  int LastTextRow() const { return kit.screen().Rows() - 3 + HeaderRow(); }
  int BarRow() const { return env.scroll_bar_top ? 1 : kit.screen().Rows() - 1; }
  int ReaderRows() const { return kit.screen().Rows() - 1; }
  int PageRows() const;

  ReaderMessage Message() const { return ReaderMessage{entry, decoded, position}; }
  HeaderFacts Facts() const;
  /// The spoken summary of the header, naming sender and recipient as the header gives them.
  std::string Summary() const;
  const std::string& Text(int id) const { return env.language.Fetch(id); }
  std::string EndMarker() const;

  /// Writes `index_entry` back to the index, and its status to the list entry.
  void StoreIndexEntry();
  /// Looks for a stored or held reply to the message; one found sets stReplied.
  void RefreshReplyMark();
  /// A numbered problem report through the environment, or a timed notice without one.
  void Report(session::ReportKind kind, int number, std::string_view text = {});
  /// The notice for a key whose action the environment leaves empty.
  void Unavailable(std::string_view feature);

  /// Draws anywhere on the screen.
  platform::Painter Paint() { return platform::Painter(kit.screen(), kit.screen().Bounds()); }
};

/// Draws the whole reader again: header, flag line, bar and the page from its top line.
void DrawReaderScreen(ReaderState& r);

}  // namespace poread::store
