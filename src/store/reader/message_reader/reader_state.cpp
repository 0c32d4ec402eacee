/*
 * Holds the reader state's shared services: facts for the header and speech, storing the index
 * entry, the reply mark, notices and the full redraw. The status byte is kept in the index, the
 * list and the current entry, and StoreIndexEntry is what keeps the three alike.
 */
#include "store/reader/message_reader/reader_state.h"

#include <algorithm>

#include "platform/kit/notice.h"
#include "session/services/text_ids.h"
#include "store/reader/quoting.h"

namespace poread::store {

namespace pf = platform;

int ReaderState::PageRows() const {
  // Both end rows count, so rows 5 to 23 give 19, or 18 with ANSI on. The floor of 1 keeps a page
  // from being empty when the header leaves no room.
  return std::max(1, LastTextRow() - FirstTextRow() + 1 - (env.run.ansi ? 1 : 0));
}

HeaderFacts ReaderState::Facts() const {
  HeaderFacts facts;
  facts.names = names;
  facts.subject = decoded.header.Subject;
  facts.conference = entry.Conference;
  facts.short_name = short_name;
  facts.number = entry.MsgNumber;
  facts.date_written = decoded.header.DateWritten;
  facts.personal = personal;
  facts.position = position;
  facts.count = list.ListCount();
  return facts;
}

std::string ReaderState::Summary() const {
  HeaderFacts facts = Facts();
  // The spoken summary uses the names from the message header in place of those held for display.
  facts.names = ReaderNames{decoded.header.From, decoded.header.To};
  return SpokenSummary(env.reader_header_template, facts, index_entry.Status,
                       decoded.header.Attribute);
}

std::string ReaderState::EndMarker() const {
  return EndMarkerOr(Text(session::text::kEndOfMessageMarker));
}

void ReaderState::StoreIndexEntry() {
  env.packet.index.Put(entry.IndexNo, index_entry);
  // The list's copy is updated too, so the list shows the new status without reading the index
  // again.
  ListEntry& listed = list.At(position);
  listed.ListFlags = index_entry.Status;
  entry.ListFlags = index_entry.Status;
}

void ReaderState::RefreshReplyMark() {
  reply_mark = FindReplyMark(env.work_dir, entry.ReplyKey);
  // The replied bit is only ever added here, and the entry is stored only when the bit was
  // missing.
  if (reply_mark != ReplyMark::kNone && (index_entry.Status & stReplied) == 0) {
    index_entry.Status = static_cast<std::uint8_t>(index_entry.Status | stReplied);
    StoreIndexEntry();
  }
}

void ReaderState::Report(session::ReportKind kind, int number, std::string_view text) {
  if (env.report) {
    env.report(kind, number, text);
  } else {
    // Without a report callback the kind is dropped, so a warning reads the same as a problem.
    std::string notice = "PROBLEM # " + std::to_string(number);
    if (!text.empty()) notice += ": " + std::string(text);
    pf::TimedNotice(kit, notice);
  }
}

void ReaderState::Unavailable(std::string_view feature) {
  pf::TimedNotice(kit, std::string(feature) + " cannot be started from here.");
}

void DrawReaderScreen(ReaderState& r) {
  pf::Painter p = r.Paint();
  // The fill wipes what other windows left and must come first, since the parts below draw over
  // it. The page keeps its top line.
  p.Fill(pf::WindowPos{1, 1}, r.ReaderRows(), pf::kScreenCols, ' ', r.env.colours.text);
  DrawHeader(r);
  DrawButtonBar(r);
  ShowPageFrom(r, r.page.top);
}

}  // namespace poread::store
